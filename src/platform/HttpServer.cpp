#include "platform/HttpServer.h"

#include <algorithm>

namespace quillory::platform {

std::string_view name(NetError error) {
    switch (error) {
    case NetError::addressInUse: return "addressInUse";
    case NetError::accessDenied: return "accessDenied";
    case NetError::invalidAddress: return "invalidAddress";
    case NetError::failed: return "failed";
    }
    return "failed";
}

bool isSameHeaderName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string_view> HttpRequest::header(std::string_view headerName) const {
    for (const auto& [key, value] : headers)
        if (isSameHeaderName(key, headerName)) return value;
    return std::nullopt;
}

} // namespace quillory::platform
