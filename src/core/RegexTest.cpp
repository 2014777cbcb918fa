#include "core/Regex.h"

#include <gtest/gtest.h>

using namespace quillory;

TEST(Regex, badPatternIsAnErrorValue) {
    auto compiled = Regex::compile("Untitled (\\d+");
    ASSERT_FALSE(compiled);
    EXPECT_EQ(compiled.error().reason, "U_REGEX_MISMATCHED_PAREN");
    EXPECT_EQ(compiled.error().pattern, "Untitled (\\d+");
}

TEST(Regex, matchesTestsTheWholeTextAndFirstMatchSearches) {
    auto re = Regex::compile("Untitled( \\d+)?").value();
    EXPECT_TRUE(re.matches("Untitled"));
    EXPECT_TRUE(re.matches("Untitled 12"));
    EXPECT_FALSE(re.matches("My Untitled 12"));

    // Offsets are in bytes, past the two-byte "é" and the four-byte emoji.
    auto match = re.firstMatch("\u00E9\U0001F44D Untitled 7!").value();
    EXPECT_EQ(match.offset, 7u);
    EXPECT_EQ(match.length, 10u);
    EXPECT_EQ(match.text, "Untitled 7");
    EXPECT_EQ(match.groups, (std::vector<std::optional<std::string>>{" 7"}));

    auto withoutGroup = re.firstMatch("Untitled").value();
    EXPECT_EQ(withoutGroup.groups, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_FALSE(re.firstMatch("nothing here"));
}

TEST(Regex, allMatchesAndReplace) {
    auto spaces = Regex::compile("\\s+").value();
    auto all = spaces.allMatches("a  b\t\nc");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].offset, 1u);
    EXPECT_EQ(all[1].text, "\t\n");
    EXPECT_EQ(spaces.replace(" a  b\u00A0\u2028c ", " "), " a b c ");

    auto swap = Regex::compile("(\\w+)=(\\w+)").value();
    EXPECT_EQ(swap.replace("a=1, b=2", "$2=$1"), "1=a, 2=b");
    EXPECT_EQ(swap.replace("a=1", Regex::escapedTemplate("$1 \\ cost")), "$1 \\ cost");
}

TEST(Regex, options) {
    EXPECT_TRUE(Regex::compile("untitled", Regex::caseInsensitive).value().matches("UNTITLED"));
    auto lines = Regex::compile("^b$", Regex::anchorsMatchLines).value();
    EXPECT_TRUE(lines.firstMatch("a\nb\nc"));
    EXPECT_FALSE(Regex::compile("^b$").value().firstMatch("a\nb\nc"));
    EXPECT_TRUE(Regex::compile("a.b", Regex::dotMatchesLineSeparators).value().matches("a\nb"));
}

TEST(Regex, escapedPatternMatchesExactlyItsText) {
    std::string punctuation;
    for (char c = 0x21; c < 0x7F; ++c)
        if (!std::isalnum(static_cast<unsigned char>(c))) punctuation.push_back(c);
    for (std::string word : {std::string("Sans (titre)"), punctuation, std::string("a.b*c \u00E9\U0001F44D")}) {
        SCOPED_TRACE(word);
        auto re = Regex::compile(Regex::escapedPattern(word) + "( \\d+)?");
        ASSERT_TRUE(re);
        EXPECT_TRUE(re->matches(word + " 3"));
        EXPECT_TRUE(re->matches(word));
    }
    EXPECT_FALSE(Regex::compile(Regex::escapedPattern("a.c")).value().matches("abc"));
}
