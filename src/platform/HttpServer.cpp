#include "platform/HttpServer.h"

#include <boost/algorithm/string/predicate.hpp>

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

std::optional<std::string_view> HttpRequest::header(std::string_view headerName) const {
    for (const auto& [key, value] : headers)
        if (boost::algorithm::iequals(key, headerName)) return value;
    return std::nullopt;
}

} // namespace quillory::platform
