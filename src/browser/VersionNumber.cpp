#include "browser/VersionNumber.h"

#include <charconv>

namespace quillory {

namespace {

std::optional<std::int64_t> component(std::string_view text) {
    // from_chars takes a minus but no plus.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || at != end) return std::nullopt;
    return value;
}

} // namespace

std::optional<VersionNumber> VersionNumber::fromString(std::string_view text) {
    VersionNumber version;
    for (std::size_t start = 0;;) {
        const auto dot = text.find('.', start);
        auto value = component(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (!value) return std::nullopt;
        version.versionNumbers.push_back(*value);
        if (dot == std::string_view::npos) return version;
        start = dot + 1;
    }
}

std::string VersionNumber::description() const {
    std::string out;
    for (std::size_t i = 0; i < versionNumbers.size(); ++i) {
        if (i) out += '.';
        out += std::to_string(versionNumbers[i]);
    }
    return out;
}

} // namespace quillory
