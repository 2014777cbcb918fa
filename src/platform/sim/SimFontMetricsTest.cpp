#include "platform/sim/SimFontMetrics.h"

#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

TEST(SimFontMetrics, halfTheSizePerCharacter) {
    SimFontMetrics fonts;
    struct Case {
        const char* text;
        double width;
    };
    // Characters, not bytes or code points: "é" written as e + combining accent and a family emoji are one each.
    const Case cases[] = {{"", 0}, {"Macro", 35}, {"e\xCC\x81t\xC3\xA9", 21}, {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7!", 14}};
    for (auto& c : cases) EXPECT_DOUBLE_EQ(fonts.textWidth("Helvetica Neue Medium", 14, c.text), c.width) << c.text;
}

TEST(SimFontMetrics, onlyTheFixturesFamiliesAreInstalled) {
    EXPECT_FALSE(SimDesktop().fonts().hasFamily("Helvetica Neue"));
    auto desk = SimDesktop::fromJson(R"({"fontFamilies": ["Helvetica Neue", "SF Pro Text"]})");
    ASSERT_TRUE(desk) << desk.error().describe();
    EXPECT_TRUE(desk->fonts().hasFamily("Helvetica Neue"));
    EXPECT_TRUE(desk->fonts().hasFamily("SF Pro Text"));
    EXPECT_FALSE(desk->fonts().hasFamily("Menlo"));
    // A missing family measures like any other: the system font stands in at the same size.
    EXPECT_DOUBLE_EQ(desk->fonts().textWidth("Menlo", 10, "ab"), desk->fonts().textWidth("SF Pro Text", 10, "ab"));

    auto wrong = SimDesktop::fromJson(R"({"fontFamilies": ["Menlo", 3]})");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().path, "fontFamilies[1]");
}

} // namespace
} // namespace quillory::sim
