#include "platform/gtk/PangoFontMetrics.h"

#include <gtest/gtest.h>

namespace quillory::gtk {
namespace {

TEST(PangoFontMetrics, widthsGrowWithTheTextAndTheSize) {
    PangoFontMetrics fonts;
    EXPECT_EQ(fonts.textWidth("Helvetica Neue Medium", 14, ""), 0);
    const double one = fonts.textWidth("Helvetica Neue Medium", 14, "Macro");
    EXPECT_GT(one, 0);
    EXPECT_GT(fonts.textWidth("Helvetica Neue Medium", 14, "Macro name"), one);
    EXPECT_NEAR(fonts.textWidth("Helvetica Neue Medium", 28, "Macro"), 2 * one, one * 0.15);
    // The face's weight counts: bold is wider than regular in the same family.
    EXPECT_GT(fonts.textWidth("No Such Family Bold", 14, "Macro name"), fonts.textWidth("No Such Family", 14, "Macro name"));
    // Broken UTF-8 is measured, not refused.
    EXPECT_GT(fonts.textWidth("No Such Family", 14, "ab\xff"), 0);
}

TEST(PangoFontMetrics, aMissingFamilyMeasuresInTheSystemFont) {
    PangoFontMetrics fonts;
    EXPECT_FALSE(fonts.hasFamily("No Such Family Medium"));
    EXPECT_DOUBLE_EQ(fonts.textWidth("No Such Family", 13, "Hello"), fonts.textWidth("Another Missing One", 13, "Hello"));
    if (!fonts.hasFamily("DejaVu Sans Mono")) GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    EXPECT_TRUE(fonts.hasFamily("DejaVu Sans Mono Bold"));
    // A monospaced family gives every character one width.
    EXPECT_DOUBLE_EQ(fonts.textWidth("DejaVu Sans Mono", 12, "iiii"), fonts.textWidth("DejaVu Sans Mono", 12, "WWWW"));
}

} // namespace
} // namespace quillory::gtk
