#include "platform/gtk/PangoFonts.h"

#include <gtest/gtest.h>

namespace quillory::gtk {
namespace {

TEST(PangoFonts, faceNamesSplitIntoFamilyWeightAndStyle) {
    struct Case {
        const char* name;
        FontFace face;
    };
    const Case cases[] = {
        {"Helvetica Neue Medium", {"Helvetica Neue", PANGO_WEIGHT_MEDIUM, PANGO_STYLE_NORMAL}},
        {"SF Pro Text Bold Italic", {"SF Pro Text", PANGO_WEIGHT_BOLD, PANGO_STYLE_ITALIC}},
        {"Menlo", {"Menlo", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL}},
        {"Avenir Next Semibold", {"Avenir Next", PANGO_WEIGHT_SEMIBOLD, PANGO_STYLE_NORMAL}},
    };
    for (auto& c : cases) EXPECT_EQ(parseFaceName(c.name), c.face) << c.name;
}

TEST(PangoFonts, aMissingFamilyIsNoMatchAndFallsBackToTheSystemFont) {
    EXPECT_FALSE(hasFamily("No Such Family Anywhere"));
    PangoFontDescription* description = fontDescription({"No Such Family Anywhere", PANGO_WEIGHT_BOLD}, 13);
    EXPECT_EQ(pango_font_description_get_family(description), nullptr);
    EXPECT_EQ(pango_font_description_get_weight(description), PANGO_WEIGHT_BOLD);
    EXPECT_EQ(pango_font_description_get_size(description), 13 * PANGO_SCALE);
    EXPECT_TRUE(pango_font_description_get_size_is_absolute(description)) << "13 pixels, as the views lay it out";
    pango_font_description_free(description);
}

TEST(PangoFonts, anInstalledFamilyIsKept) {
    // DejaVu comes with the toolkit's own dependencies on every Debian desktop.
    if (!hasFamily("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_TRUE(hasFamily("dejavu sans"));
    PangoFontDescription* description = fontDescription(parseFaceName("DejaVu Sans Bold"), 12);
    EXPECT_STREQ(pango_font_description_get_family(description), "DejaVu Sans");
    pango_font_description_free(description);
}

TEST(PangoFonts, helveticasFamilyIsDrawnByAnInstalledFamilyOfItsWidths) {
    std::optional<std::string> standIn;
    for (const char* family : {"Nimbus Sans", "Liberation Sans", "TeX Gyre Heros", "Arimo"})
        if (!standIn && hasFamily(family)) standIn = family;
    if (!standIn) GTEST_SKIP() << "no family of Helvetica's widths is installed";
    EXPECT_EQ(installedFamily("Helvetica Neue"), standIn);
    EXPECT_EQ(installedFamily("helvetica"), standIn);
    EXPECT_EQ(installedFamily("SF Pro Text"), std::nullopt) << "only Helvetica's family has stand-ins";
    // The toolkit's default (DejaVu here) runs a good deal wider than Helvetica.
    const double helvetica = textWidth(parseFaceName("Helvetica Neue"), 14, "Create custom keyboard shortcuts for anything");
    const double fallback = textWidth(parseFaceName("No Such Family Anywhere"), 14, "Create custom keyboard shortcuts for anything");
    EXPECT_NEAR(helvetica, 290, 25);
    EXPECT_LT(helvetica, fallback);
}

} // namespace
} // namespace quillory::gtk
