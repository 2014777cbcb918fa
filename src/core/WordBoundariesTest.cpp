#include "core/WordBoundaries.h"

#include "core/Text.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

// The offsets, in UTF-16 units, where a letter or digit starts a word.
std::vector<std::size_t> wordStarts(std::string_view text, const char* locale) {
    const auto utf16 = text::toUtf16(text);
    const WordBoundaries words{std::u16string_view(utf16), icu::Locale(locale)};
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i <= utf16.size(); ++i)
        if (words.startsWord(i)) starts.push_back(i);
    return starts;
}

TEST(WordBoundaries, lettersAndDigitsMakeWordsAndIdeographsAreCutByTheDictionary) {
    struct Case {
        const char* text;
        const char* locale;
        std::vector<std::size_t> starts;
    };
    const Case cases[] = {
        {"Tomorrow at 3pm", "en_US", {0, 9, 12}},
        {"14.3.2024", "de_DE", {0, 3, 5}},
        {"2024年3月5日です", "ja_JP", {0, 4, 5, 6, 7, 8, 9}},
        {"🎉 March", "en_US", {3}},
        {"", "en_US", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(wordStarts(c.text, c.locale), c.starts) << c.text;
}

TEST(WordBoundaries, utf8OffsetsAreBytesAndNeverFallInsideACharacter) {
    const std::string text = "3月5日";  // 1 + 3 + 1 + 3 bytes
    const WordBoundaries words(std::string_view(text), icu::Locale("ja_JP"));
    EXPECT_TRUE(words.isBoundary(0));
    EXPECT_TRUE(words.isBoundary(1));
    EXPECT_FALSE(words.isBoundary(2));
    EXPECT_TRUE(words.isBoundary(4));
    EXPECT_TRUE(words.isBoundary(5));
    EXPECT_TRUE(words.isBoundary(8));
    EXPECT_FALSE(words.isBoundary(9));  // past the end
    // "Mar" inside "March" is no word.
    const std::string march = "March";
    const WordBoundaries english(std::string_view(march), icu::Locale("en_US"));
    EXPECT_FALSE(english.isBoundary(3));
}

} // namespace
} // namespace quillory
