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
        "brand", "brandButtonHover", "brandButtonPressed", "brandText", "secondaryButton", "secondaryButtonHover",
        "secondaryButtonPressed", "background", "secondaryBackground",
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

// The contrast ratio of two colours of the table in one scheme, as the accessibility guidelines define it.
double contrast(std::string_view text, std::string_view back, bool isDark) {
    auto luminance = [isDark](std::string_view name) {
        // The CSS colour, not one of ours.
        if (name == "white") return 1.0;
        auto found = std::ranges::find(NamedColors::table(), name, &NamedColors::Entry::name);
        EXPECT_NE(found, NamedColors::table().end()) << name;
        GdkRGBA rgba{};
        if (found != NamedColors::table().end()) gdk_rgba_parse(&rgba, std::string(isDark ? found->dark : found->light).c_str());
        auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(rgba.red) + 0.7152 * linear(rgba.green) + 0.0722 * linear(rgba.blue);
    };
    const double a = luminance(text), b = luminance(back);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Every text colour on every background the views draw it on: 4.5:1, or 3:1 for text of 18 points and more.
TEST(NamedColors, everyTextReadsOnItsBackgroundsInBothSchemes) {
    struct Pair {
        const char* text;
        std::vector<const char*> backgrounds;
        double points;
    };
    const std::vector<const char*> windows{"background", "secondaryBackground", "wellBackground"};
    const Pair pairs[]{
        {"primaryText", {"background", "secondaryBackground", "wellBackground", "selectedBackground"}, 12},
        {"secondaryText", windows, 12},
        // The scope in a list row, selected or not; the repeat prompt's 36-point "times".
        {"tertiaryText", {"background", "secondaryBackground", "wellBackground", "selectedBackground"}, 12},
        {"brightText", {"selectedBackground"}, 14},
        // Search matches in the list's rows.
        {"yellow", {"secondaryBackground", "selectedBackground"}, 14},
        // Call-to-action labels at rest, hovered and pressed.
        {"white", {"brand", "brandButtonHover", "brandButtonPressed", "secondaryButton", "secondaryButtonHover",
                   "secondaryButtonPressed"}, 14},
        {"brandText", windows, 12},
        {"blue", windows, 12},
        {"green2", {"background"}, 14},
        {"red", windows, 12},
        {"green", windows, 12},
    };
    for (const bool isDark : {false, true})
        for (const auto& pair : pairs)
            for (const char* back : pair.backgrounds) {
                const double needed = pair.points >= 18 ? 3.0 : 4.5;
                EXPECT_GE(contrast(pair.text, back, isDark), needed)
                    << pair.text << " on " << back << (isDark ? " (dark)" : " (light)");
            }
}

} // namespace
} // namespace quillory::gtk
