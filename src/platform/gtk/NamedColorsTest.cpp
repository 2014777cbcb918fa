#include "platform/gtk/NamedColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace quillory::gtk {
namespace {

// Every colour the program's views name, each with a light and a dark form.
TEST(NamedColors, holdsEveryThemeColourInALightAndADarkForm) {
    const std::set<std::string_view> names{
        "brand", "brandButtonHover", "brandButtonPressed", "background", "secondaryBackground",
        "selectedBackground", "wellBackground", "primaryText", "secondaryText", "tertiaryText", "brightText",
        "lightBorder", "darkBorder", "midlight", "red", "green", "green2", "filterResultUnderlineColor",
        "blue", "yellow"};  // the system's link and search-match colours, also in both forms
    std::set<std::string_view> inTable;
    for (const auto& entry : NamedColors::table()) {
        inTable.insert(entry.name);
        GdkRGBA light{}, dark{};
        EXPECT_TRUE(gdk_rgba_parse(&light, std::string(entry.light).c_str())) << entry.name;
        EXPECT_TRUE(gdk_rgba_parse(&dark, std::string(entry.dark).c_str())) << entry.name;
    }
    EXPECT_EQ(inTable, names);
    EXPECT_EQ(NamedColors::table().size(), names.size()) << "each name once";

    for (bool isDark : {false, true}) {
        const std::string sheet = NamedColors::css(isDark);
        for (const auto& entry : NamedColors::table()) {
            const std::string value(isDark ? entry.dark : entry.light);
            EXPECT_NE(sheet.find("." + NamedColors::foregroundClass(entry.name) + " { color: " + value + ";"),
                      std::string::npos) << entry.name << (isDark ? " dark" : " light");
            EXPECT_NE(sheet.find("." + NamedColors::backgroundClass(entry.name) + " { background-color: " + value + ";"),
                      std::string::npos) << entry.name;
        }
        auto secondary = std::ranges::find(NamedColors::table(), "secondaryBackground", &NamedColors::Entry::name);
        EXPECT_NE(sheet.find("list, treeview { background-color: " + std::string(isDark ? secondary->dark : secondary->light)),
                  std::string::npos) << "every table's background";
    }
}

// Text on the two backgrounds stays apart from them in both schemes.
TEST(NamedColors, keepsTextApartFromItsBackgroundInBothSchemes) {
    auto value = [](std::string_view name, bool isDark) {
        auto found = std::ranges::find(NamedColors::table(), name, &NamedColors::Entry::name);
        GdkRGBA rgba{};
        gdk_rgba_parse(&rgba, std::string(isDark ? found->dark : found->light).c_str());
        return 0.2126 * rgba.red + 0.7152 * rgba.green + 0.0722 * rgba.blue;
    };
    for (bool isDark : {false, true})
        for (auto text : {"primaryText", "secondaryText"})
            for (auto back : {"background", "secondaryBackground"})
                EXPECT_GT(std::abs(value(text, isDark) - value(back, isDark)), 0.3) << text << " on " << back << isDark;
}

} // namespace
} // namespace quillory::gtk
