#include "core/Localizer.h"

#include <gtest/gtest.h>

using namespace quillory;

TEST(Localizer, fallsBackToTheKeyAndAsksTheTableFirst) {
    EXPECT_EQ(Localizer().text("Change Macro Name", "Undo action name"), "Change Macro Name");

    Localizer french([](std::string_view table, std::string_view key) -> std::optional<std::string> {
        if (table == "" && key == "Untitled") return "Sans titre";
        if (table == "Menus" && key == "Untitled") return "Sans titre (menu)";
        return std::nullopt;
    });
    EXPECT_EQ(french.text("Untitled", ""), "Sans titre");
    EXPECT_EQ(french.text("Untitled", "", "Menus"), "Sans titre (menu)");
    EXPECT_EQ(french.text("Paste", ""), "Paste");
}

TEST(Localizer, fillsPlaceholdersInOrder) {
    EXPECT_EQ(Localizer::fill("%@ isn't open.", "Mail"), "Mail isn't open.");
    EXPECT_EQ(Localizer::fill("Screen location: \u2192%lld \u2193%lld", 12, -3), "Screen location: \u219212 \u2193-3");
    EXPECT_EQ(Localizer::fill("Wait %d ms for %@", 250, std::string("Safari")), "Wait 250 ms for Safari");
    EXPECT_EQ(Localizer::fill("100%% of %ld", 7L), "100% of 7");
    EXPECT_EQ(Localizer::fill("%2$@ before %1$@", "a", "b"), "b before a");
    // An argument's own text is not filled again, and a missing argument leaves its placeholder.
    EXPECT_EQ(Localizer::fill("%@ and %@", "%@"), "%@ and %@");
    EXPECT_EQ(Localizer::fill("%@ and %@", "x"), "x and %@");
    EXPECT_EQ(Localizer::fill("50% off %q", "x"), "50% off %q");
    EXPECT_EQ(Localizer::fill("trailing %"), "trailing %");
}
