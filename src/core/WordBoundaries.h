#pragma once

// Where words start and end in a text. In scripts written with spaces a word is a run of letters and digits;
// in those written without (Japanese, Chinese, Thai) the locale's word break rules and dictionaries also cut
// between letters, so "3" in "2024年3月5日" is a word of its own.

#include <cstddef>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Locale;
U_NAMESPACE_END

namespace quillory {

class WordBoundaries {
public:
    // Offsets are UTF-8 bytes of `text`.
    WordBoundaries(std::string_view text, const icu::Locale& locale);
    // Offsets are UTF-16 code units of `text`.
    WordBoundaries(std::u16string_view text, const icu::Locale& locale);

    // No letter or digit on one side of the offset belongs to the same word as one on the other side. The
    // text's ends and offsets inside a character's code units are never both sides of a word.
    bool isBoundary(std::size_t offset) const { return offset < boundary_.size() && boundary_[offset]; }
    // A letter or digit starts at the offset and continues no word before it.
    bool startsWord(std::size_t offset) const {
        return offset < letterOrDigitAt_.size() && letterOrDigitAt_[offset] && boundary_[offset];
    }

private:
    std::vector<bool> boundary_;
    std::vector<bool> letterOrDigitAt_;
};

} // namespace quillory
