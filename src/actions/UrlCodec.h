#pragma once

#include "core/Json.h"

#include <boost/url/url.hpp>

#include <optional>
#include <string_view>

namespace quillory {

// A page address as steps store it: its text. Any URI reference is accepted, "about:blank" included.
std::optional<boost::urls::url> parseUrl(std::string_view text);
json::Result<boost::urls::url> decodeUrl(const json::Value& value);
json::Value encodeUrl(const boost::urls::url& url);
json::Value encodeUrl(const std::optional<boost::urls::url>& url);

} // namespace quillory
