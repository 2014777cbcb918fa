#include "core/Text.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

const std::string fffd = "\xEF\xBF\xBD";
const std::string thumbsUpMedium = "\U0001F44D\U0001F3FD";                                     // 👍🏽
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";       // 👨‍👩‍👧‍👦
const std::string germanFlag = "\U0001F1E9\U0001F1EA";                                         // 🇩🇪
const std::string eAcuteDecomposed = "e\u0301";

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

} // namespace

TEST(TextUtf8, eachMaximalIllFormedSubpartBecomesOneReplacementCharacter) {
    struct Case {
        std::string input, repaired;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"a\xFF" "b", "a" + fffd + "b"},
        {"\xE2\x82" "A", fffd + "A"},                 // truncated 3-byte sequence: one U+FFFD
        {"\xC0\xAF", fffd + fffd},                    // overlong lead is never valid
        {"\xED\xA0\x80", fffd + fffd + fffd},         // encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // beyond U+10FFFF
        {"\xF0\x9F\x91", fffd},                       // cut-off emoji at the end
        {"\x80\x80", fffd + fffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(text::repairUtf8(c.input), c.repaired);
        EXPECT_EQ(text::isValidUtf8(c.input), c.input == c.repaired);
    }
}

TEST(TextUtf16, convertsBothWaysAndRepairsLoneSurrogates) {
    std::string s = "a\u00E9" + thumbsUpMedium;
    EXPECT_EQ(text::toUtf16(s), u"a\u00E9\U0001F44D\U0001F3FD");
    EXPECT_EQ(text::toUtf8(text::toUtf16(s)), s);
    EXPECT_EQ(text::toUtf8(std::u16string{u'a', char16_t(0xD83D), u'b'}), "a" + fffd + "b");
    EXPECT_EQ(text::toUtf8(std::u16string{char16_t(0xDC00)}), fffd);
    EXPECT_EQ(text::toUtf16("x\xFF"), u"x\uFFFD");
    EXPECT_EQ(text::codePoints(u"a\U0001F44D"), U"a\U0001F44D");
    EXPECT_EQ(text::codePoints(std::u16string{char16_t(0xD83D), u'b', char16_t(0xDC00)}), U"\uFFFDb\uFFFD");
}

TEST(TextUtf16, lengthsAndOffsetsCountSurrogatePairsAsTwo) {
    std::string s = "a\u00E9\U0001F44D!"; // bytes: 1, 2, 4, 1; UTF-16 units: 1, 1, 2, 1
    EXPECT_EQ(text::utf16Length(s), 5u);
    EXPECT_EQ(text::utf16Offset(s, 3), 2u);
    EXPECT_EQ(text::utf16Offset(s, 7), 4u);
    EXPECT_EQ(text::utf16Offset(s, 5), 2u); // inside the emoji: its start
    EXPECT_EQ(text::utf16Offset(s, 100), 5u);
    EXPECT_EQ(text::byteOffset(s, 2), 3u);
    EXPECT_EQ(text::byteOffset(s, 3), 3u); // between the halves: the pair's start
    EXPECT_EQ(text::byteOffset(s, 4), 7u);
    EXPECT_EQ(text::byteOffset(s, 99), s.size());
}

TEST(TextGraphemes, countsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {thumbsUpMedium, 1},
        {family, 1},
        {germanFlag, 1},
        {germanFlag + "\U0001F1EB\U0001F1F7", 2}, // two flags, not four regional indicators
        {eAcuteDecomposed + "x", 2},
        {"\r\n", 1},
        {"\u1100\u1161\u11A8", 1}, // Hangul syllable from jamo
        {"a\xFF" "b", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text::graphemeCount(c.text), c.count);
    }
}

TEST(TextGraphemes, prefixNeverSplitsACharacter) {
    std::string s = family + thumbsUpMedium + eAcuteDecomposed + "z";
    EXPECT_EQ(text::graphemePrefix(s, 0), "");
    EXPECT_EQ(text::graphemePrefix(s, 1), family);
    EXPECT_EQ(text::graphemePrefix(s, 3), family + thumbsUpMedium + eAcuteDecomposed);
    EXPECT_EQ(text::graphemePrefix(s, 10), s);
    EXPECT_EQ(text::firstCharacter(germanFlag + "x"), germanFlag);
    EXPECT_EQ(text::firstCharacter(""), std::nullopt);
}

TEST(TextClipping, cutsAfterTheLimitToFortyNineAndAnEllipsis) {
    const std::string a49 = std::string(49, 'a');
    struct Case {
        std::string text;
        std::size_t longestWhole;
        std::string clipped;
    };
    const Case cases[] = {
        {std::string(50, 'a'), 50, std::string(50, 'a')},
        {std::string(51, 'a'), 50, a49 + "\u2026"},
        {std::string(49, 'a'), 49, a49},
        {std::string(50, 'a'), 49, a49 + "\u2026"},
        {repeated(thumbsUpMedium, 60), 50, repeated(thumbsUpMedium, 49) + "\u2026"},
        {repeated(family, 50), 50, repeated(family, 50)},
        {repeated(eAcuteDecomposed, 51), 50, repeated(eAcuteDecomposed, 49) + "\u2026"},
        {"", 50, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto clipped = text::clipped(c.text, c.longestWhole);
        EXPECT_EQ(clipped, c.clipped);
        EXPECT_TRUE(text::isValidUtf8(clipped));
    }
    EXPECT_EQ(text::clipped("abcdef", 4, 2), "ab\u2026");
}

TEST(TextClipping, cleanedPhraseTrimsReplacesInnerLineFeedsThenClips) {
    EXPECT_EQ(text::cleanedPhrase("  Save\nAll \n", " ", 50), "Save All");
    EXPECT_EQ(text::cleanedPhrase("\tOne\nTwo", "\u23CE", 50), "One\u23CETwo");
    // Trimming comes first, so surrounding blanks do not count toward the limit.
    EXPECT_EQ(text::cleanedPhrase("   " + std::string(50, 'x') + "\n\n", " ", 50), std::string(50, 'x'));
}

TEST(TextTrim, removesUnicodeWhiteSpaceAndLineBreaksAtBothEnds) {
    EXPECT_EQ(text::trimmed(" \t\n\r\u00A0\u2028hello  world\u3000\u2029\v\f\u0085"), "hello  world");
    EXPECT_EQ(text::trimmed(" \n\t "), "");
    EXPECT_EQ(text::trimmed(""), "");
    EXPECT_EQ(text::trimmed("\u200Bx\u200B"), "\u200Bx\u200B"); // zero-width space is not white space
}

TEST(TextCase, usesRootLocaleFullMappings) {
    EXPECT_EQ(text::uppercased("stra\u00DFe \u00E9"), "STRASSE \u00C9");
    EXPECT_EQ(text::lowercased("TITLE \u0130"), "title i\u0307");
    EXPECT_EQ(text::lowercased("I"), "i");
}

TEST(TextCase, capitalizesOnlyTheFirstCharacter) {
    struct Case {
        std::string text, capitalized;
    };
    const Case cases[] = {
        {"click the OK button", "Click the OK button"},
        {"", ""},
        {"\u01C6emal", "\u01C5emal"},             // dž → title-case Dž, not DŽ
        {"\u00DF", "Ss"},
        {eAcuteDecomposed + "cole", "E\u0301cole"}, // the mark stays with its letter
        {thumbsUpMedium + "ok", thumbsUpMedium + "ok"},
        {"Already", "Already"},
        {"1st click", "1st click"},
        {"a\xFF", "A\uFFFD"},                   // a broken byte after plain text is still mended
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text::capitalizedFirstCharacter(c.text), c.capitalized);
    }
}

TEST(TextNormalization, nfcComposes) {
    EXPECT_EQ(text::nfc(eAcuteDecomposed), "\u00E9");
    EXPECT_EQ(text::nfc("\u212B"), "\u00C5"); // Angstrom sign
    EXPECT_EQ(text::nfc("plain"), "plain");
}

TEST(TextReplace, replacesEveryOccurrenceOnce) {
    EXPECT_EQ(text::replacingAll("a\nb\n\nc", "\n", "\u23CE"), "a\u23CEb\u23CE\u23CEc");
    EXPECT_EQ(text::replacingAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(text::replacingAll("abc", "", "x"), "abc");
}
