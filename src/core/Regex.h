#pragma once

// Regular expressions with ICU's syntax and matching rules. Offsets and
// lengths are in bytes of the UTF-8 text searched.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace quillory {

struct RegexError {
    std::string pattern;
    std::string reason; // ICU's error name, e.g. "U_REGEX_MISMATCHED_PAREN"
    friend bool operator==(const RegexError&, const RegexError&) = default;
};

struct RegexMatch {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::string text;
    // Capture groups 1…n; none for a group that took no part in the match.
    std::vector<std::optional<std::string>> groups;
    friend bool operator==(const RegexMatch&, const RegexMatch&) = default;
};

class Regex {
public:
    enum Option : std::uint32_t {
        none = 0,
        caseInsensitive = 1u << 0,
        anchorsMatchLines = 1u << 1,       // ^ and $ at every line
        dotMatchesLineSeparators = 1u << 2,
    };

    static std::expected<Regex, RegexError> compile(std::string_view pattern, std::uint32_t options = none);

    // The text as a pattern that matches exactly that text.
    static std::string escapedPattern(std::string_view text);
    // The text as a replacement template that inserts exactly that text.
    static std::string escapedTemplate(std::string_view text);

    const std::string& pattern() const { return pattern_; }

    // Whether the whole text matches.
    bool matches(std::string_view text) const;
    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    std::vector<RegexMatch> allMatches(std::string_view text) const;
    // Every match replaced by the template, where $n inserts group n and \ quotes.
    std::string replace(std::string_view text, std::string_view replacementTemplate) const;

private:
    Regex(std::string pattern, std::shared_ptr<const icu::RegexPattern> compiled)
        : pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}

    std::string pattern_;
    // Compiled patterns are immutable and safe to share; each search makes its own matcher.
    std::shared_ptr<const icu::RegexPattern> compiled_;
};

} // namespace quillory
