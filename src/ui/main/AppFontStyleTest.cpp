#include "ui/main/AppFontStyle.h"

#include "platform/sim/SimFontMetrics.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(AppFontStyle, CodesGiveTheirFaceAndSize) {
    struct Case {
        std::uint8_t code;
        AppFontNameAndSize expected;
    };
    const std::vector<Case> cases{
        {0, {"Helvetica Neue Bold", 24}}, {1, {"Helvetica Neue Medium", 18}}, {6, {"Helvetica Neue", 14}},
        {13, {"SF Pro Text Medium", 12}}, {15, {"SF Pro Text", 14}},          {17, {"Helvetica Neue", 18}},
        {18, {"Helvetica Neue Bold", 36}},
    };
    for (const auto& c : cases) EXPECT_EQ(appFontNameAndSize(static_cast<AppFontStyle>(c.code)), c.expected) << int(c.code);
    platform::ViewNode node;
    EXPECT_EQ(appFont(node, AppFontStyle::symbol).attrs.font, (platform::FontSpec{"SF Pro Text", 14}));
}

TEST(AppFontStyle, WidthFallsBackToTheSystemFontOfTheSize) {
    sim::SimFontMetrics fonts;
    fonts.setFamilies({});
    const double missing = appFontTextWidth(fonts, AppFontStyle::title, "Rename me");
    EXPECT_DOUBLE_EQ(missing, fonts.textWidth("", 18, "Rename me"));
    fonts.setFamilies({"Helvetica Neue"});
    EXPECT_DOUBLE_EQ(appFontTextWidth(fonts, AppFontStyle::title, "Rename me"),
                     fonts.textWidth("Helvetica Neue Medium", 18, "Rename me"));
}

} // namespace
} // namespace quillory
