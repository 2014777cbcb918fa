#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// A dot-separated version. Ordered component by component; with an equal prefix the shorter list is the
// smaller, so 1.2 < 1.2.0.
struct VersionNumber {
    std::vector<std::int64_t> versionNumbers;

    // None unless every component is a base-10 integer with an optional sign: "" , "1.2.", " 1" and "1..2" fail.
    static std::optional<VersionNumber> fromString(std::string_view text);
    std::string description() const;

    friend auto operator<=>(const VersionNumber&, const VersionNumber&) = default;
    friend bool operator==(const VersionNumber&, const VersionNumber&) = default;
};

} // namespace quillory
