#include "ui/main/CTAButtonStyle.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(CTAButtonStyle, fillsByStateWithPressedWinningOverHovered) {
    struct Case {
        bool secondary, hovered, pressed;
        const char* fill;
    };
    const Case cases[]{
        {false, false, false, "brand"},
        {false, true, false, "brandButtonHover"},
        {false, true, true, "brandButtonPressed"},
        {false, false, true, "brandButtonPressed"},
        {true, false, false, "secondaryButton"},
        {true, true, false, "secondaryButtonHover"},
        {true, true, true, "secondaryButtonPressed"},
    };
    for (const auto& c : cases) {
        CTAButtonStyle style{.isHoveredOver = c.hovered, .isSecondary = c.secondary};
        EXPECT_EQ(style.fill(c.pressed), c.fill) << c.secondary << c.hovered << c.pressed;
    }
}

TEST(CTAButtonStyle, putsTheLabelInWhiteMediumOnARoundedPaddedFill) {
    platform::ViewNode label{.kind = platform::ViewKind::text, .id = "label"};
    label.attrs.text = "Stop recording";
    const auto fat = CTAButtonStyle{.isFat = true, .isSecondary = true}.makeBody(label, false);
    EXPECT_EQ(fat.attrs.background, "secondaryButton");
    EXPECT_EQ(fat.attrs.padding, (platform::EdgeInsets{8, 24, 8, 24}));
    EXPECT_EQ(fat.attrs.cornerRadius, 4);
    EXPECT_EQ(fat.attrs.shadow, (platform::Shadow{.color = "black", .opacity = 0.25, .radius = 1, .x = 0, .y = 1}));
    ASSERT_EQ(fat.children.size(), 1u);
    EXPECT_EQ(fat.children[0].attrs.foreground, "white");
    EXPECT_EQ(fat.children[0].attrs.font, (platform::FontSpec{"Helvetica Neue Medium", 14}));

    EXPECT_EQ(CTAButtonStyle{}.makeBody(label, false).attrs.padding, (platform::EdgeInsets{6.5, 16, 6.5, 16}));
}

} // namespace
} // namespace quillory
