#include "core/Regex.h"

#include "core/Text.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace quillory {

namespace {

// A matcher over UTF-8 text, so that ICU's native indexes are byte offsets.
class Search {
public:
    Search(const icu::RegexPattern& pattern, std::string_view text)
        : text_(text::repairUtf8(text)) {
        UErrorCode status = U_ZERO_ERROR;
        utext_ = utext_openUTF8(nullptr, text_.data(), static_cast<int64_t>(text_.size()), &status);
        if (U_SUCCESS(status)) matcher_.reset(pattern.matcher(status));
        if (U_SUCCESS(status) && matcher_) matcher_->reset(utext_);
        if (U_FAILURE(status)) matcher_.reset();
    }
    ~Search() { utext_close(utext_); }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    bool matches() {
        UErrorCode status = U_ZERO_ERROR;
        return matcher_ && matcher_->matches(status) && U_SUCCESS(status);
    }

    std::optional<RegexMatch> next() {
        if (!matcher_ || !matcher_->find()) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        RegexMatch match;
        auto start = matcher_->start64(status);
        auto end = matcher_->end64(status);
        if (U_FAILURE(status)) return std::nullopt;
        match.offset = static_cast<std::size_t>(start);
        match.length = static_cast<std::size_t>(end - start);
        match.text = text_.substr(match.offset, match.length);
        for (int32_t g = 1; g <= matcher_->groupCount(); ++g) {
            auto gs = matcher_->start64(g, status);
            auto ge = matcher_->end64(g, status);
            if (U_FAILURE(status) || gs < 0)
                match.groups.emplace_back();
            else
                match.groups.emplace_back(text_.substr(static_cast<std::size_t>(gs), static_cast<std::size_t>(ge - gs)));
            status = U_ZERO_ERROR;
        }
        return match;
    }

    std::string replaceAll(std::string_view replacementTemplate) {
        if (!matcher_) return text_;
        UErrorCode status = U_ZERO_ERROR;
        auto replacement = icu::UnicodeString::fromUTF8(
            icu::StringPiece(replacementTemplate.data(), static_cast<int32_t>(replacementTemplate.size())));
        auto result = matcher_->replaceAll(replacement, status);
        if (U_FAILURE(status)) return text_;
        std::string out;
        result.toUTF8String(out);
        return out;
    }

private:
    std::string text_;
    UText* utext_ = nullptr;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

std::string escapedWith(std::string_view text, std::string_view special) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (special.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

} // namespace

std::expected<Regex, RegexError> Regex::compile(std::string_view pattern, std::uint32_t options) {
    uint32_t flags = 0;
    if (options & caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options & anchorsMatchLines) flags |= UREGEX_MULTILINE;
    if (options & dotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    std::string source = text::repairUtf8(pattern);
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    auto unicodePattern = icu::UnicodeString::fromUTF8(icu::StringPiece(source.data(), static_cast<int32_t>(source.size())));
    std::shared_ptr<const icu::RegexPattern> compiled(icu::RegexPattern::compile(unicodePattern, flags, parseError, status));
    if (U_FAILURE(status) || !compiled) return std::unexpected(RegexError{std::move(source), u_errorName(status)});
    return Regex(std::move(source), std::move(compiled));
}

std::string Regex::escapedPattern(std::string_view text) {
    // Every ASCII punctuation character: ICU reads a quoted one as itself,
    // and this covers the characters special in sets and free-spacing mode.
    return escapedWith(text, "\\^$.|?*+()[]{}-/#&~!\"%',:;<=>@_`");
}

std::string Regex::escapedTemplate(std::string_view text) { return escapedWith(text, "\\$"); }

bool Regex::matches(std::string_view text) const { return Search(*compiled_, text).matches(); }

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const { return Search(*compiled_, text).next(); }

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
    Search search(*compiled_, text);
    std::vector<RegexMatch> out;
    while (auto match = search.next()) out.push_back(std::move(*match));
    return out;
}

std::string Regex::replace(std::string_view text, std::string_view replacementTemplate) const {
    return Search(*compiled_, text).replaceAll(replacementTemplate);
}

} // namespace quillory
