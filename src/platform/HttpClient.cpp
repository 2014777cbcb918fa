#include "platform/HttpClient.h"

#include <boost/url/url.hpp>

namespace quillory::platform {

std::string_view name(HttpError error) {
    switch (error) {
    case HttpError::invalidUrl: return "invalidUrl";
    case HttpError::insecureScheme: return "insecureScheme";
    case HttpError::resolveFailed: return "resolveFailed";
    case HttpError::connectFailed: return "connectFailed";
    case HttpError::tlsFailed: return "tlsFailed";
    case HttpError::timedOut: return "timedOut";
    case HttpError::bodyTooLarge: return "bodyTooLarge";
    case HttpError::badResponse: return "badResponse";
    case HttpError::fileFailed: return "fileFailed";
    }
    return "unknown";
}

bool isLoopbackHost(const Url& url) {
    switch (url.host_type()) {
    case boost::urls::host_type::ipv4: return (url.host_ipv4_address().to_uint() >> 24) == 127;
    case boost::urls::host_type::ipv6: return url.host_ipv6_address().is_loopback();
    case boost::urls::host_type::name: {
        std::string host = url.host_name();
        for (auto& c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return host == "localhost" || host == "localhost.";
    }
    default: return false;
    }
}

std::optional<HttpError> checkRequestUrl(const Url& url) {
    if (!url.has_authority() || url.encoded_host().empty()) return HttpError::invalidUrl;
    // The URL parser reads "http://127.0.0.1.example.com/" as the host 127.0.0.1 followed by a path that
    // does not start with a slash; the request would not go where the address says.
    if (const auto path = url.encoded_path(); !path.empty() && path.front() != '/') return HttpError::invalidUrl;
    switch (url.scheme_id()) {
    case boost::urls::scheme::https: return std::nullopt;
    case boost::urls::scheme::http: return isLoopbackHost(url) ? std::nullopt : std::optional(HttpError::insecureScheme);
    default: return HttpError::invalidUrl;
    }
}

} // namespace quillory::platform
