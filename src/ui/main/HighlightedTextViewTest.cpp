#include "ui/main/HighlightedTextView.h"

#include "platform/sim/SimFontMetrics.h"
#include "ui/main/ThemeColors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace quillory {
namespace {

using Segments = std::vector<HighlightedTextView::Segment>;

HighlightedTextView::Segment plain(std::string s) { return {std::move(s), false}; }
HighlightedTextView::Segment picked(std::string s) { return {std::move(s), true}; }

TEST(HighlightedTextView, picksOutEveryNonOverlappingMatchFromLeftToRight) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
        Segments expected;
    };
    const std::vector<Case> cases{
        {"Open Mail", {}, {plain("Open Mail")}},
        {"", {"mail"}, {}},
        {"Open Mail", {"mail"}, {plain("Open "), picked("Mail")}},
        {"Open Mail", {"MAIL"}, {plain("Open "), picked("Mail")}},
        {"banana", {"an"}, {plain("b"), picked("an"), plain(""), picked("an"), plain("a")}},
        {"abc", {"bc", "b"}, {plain("a"), picked("bc")}},
        {"abc", {"b", "bc"}, {plain("a"), picked("b"), plain("c")}},
        {"xaby", {"ab", "by"}, {plain("x"), picked("ab"), plain("y")}},
        {"abc", {"", "zz"}, {plain("abc")}},
        {"a.c abc", {"."}, {plain("a"), picked("."), plain("c abc")}},
        {"Café CAFÉ", {"CAFÉ"}, {plain(""), picked("Café"), plain(" "), picked("CAFÉ")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HighlightedTextView(c.text, c.tokens, themeColor::systemYellow).makeText(), c.expected)
            << "'" << c.text << "' with " << c.tokens.size() << " tokens";
}

TEST(HighlightedTextView, keepsTheTokensLowerCasedInOrderAndDrawsMatchesAsUnderlinedHighlights) {
    HighlightedTextView view("Send Mail now", {"MAIL", "Send", "mail"}, themeColor::systemYellow);
    EXPECT_EQ(view.highlightedTokens(), (std::vector<std::string>{"mail", "send", "mail"}));

    const auto node = view.render("name");
    EXPECT_EQ(node.attrs.text, "Send Mail now");
    ASSERT_EQ(node.attrs.highlights.size(), 2u);
    EXPECT_EQ(node.attrs.highlights[0], (platform::TextHighlight{0, 4, "yellow", "", "filterResultUnderlineColor"}));
    EXPECT_EQ(node.attrs.highlights[1].start, 5u);
    EXPECT_EQ(node.attrs.highlights[1].length, 4u);
}

TEST(TextHelpers, measureInTheStyleFontAndOfferUtf8Bytes) {
    sim::SimFontMetrics fonts;
    EXPECT_EQ(textWidth(fonts, {"Helvetica Neue", 14}, ""), 0);
    EXPECT_GT(textWidth(fonts, {"No Such Face", 14}, "Untitled"), 0);

    std::vector<std::uint8_t> seen;
    const auto count = withUnsafeBytes("é", [&](std::span<const std::byte> bytes) {
        for (auto b : bytes) seen.push_back(static_cast<std::uint8_t>(b));
        return bytes.size();
    });
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(seen, (std::vector<std::uint8_t>{0xC3, 0xA9}));
    EXPECT_THROW(withUnsafeBytes("x", [](std::span<const std::byte>) -> int { throw std::runtime_error("body"); }),
                 std::runtime_error);
}

} // namespace
} // namespace quillory
