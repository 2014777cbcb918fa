#include "actions/UrlCodec.h"

#include <boost/url/parse.hpp>

namespace quillory {

std::optional<boost::urls::url> parseUrl(std::string_view text) {
    auto parsed = boost::urls::parse_uri_reference(text);
    if (!parsed) return std::nullopt;
    return boost::urls::url(*parsed);
}

json::Result<boost::urls::url> decodeUrl(const json::Value& value) {
    // Parsed from the stored text in place: a load reads an address in most steps.
    const auto* text = value.if_string();
    if (text == nullptr) return std::unexpected(json::decode<std::string>(value).error());
    auto url = parseUrl(std::string_view(text->data(), text->size()));
    if (!url) return std::unexpected(json::invalid("not a URL"));
    return std::move(*url);
}

json::Value encodeUrl(const boost::urls::url& url) { return json::encode(std::string_view(url.buffer())); }

json::Value encodeUrl(const std::optional<boost::urls::url>& url) {
    return url ? encodeUrl(*url) : json::Value(nullptr);
}

} // namespace quillory
