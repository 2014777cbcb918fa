#include "platform/gtk/ColorSchemePortal.h"
#include "platform/gtk/SettingsPortalStandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace quillory::gtk {
namespace {

// Turns the default main context until `done` or two seconds have passed.
template <class F> bool turnUntil(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
    return done();
}

TEST(ColorSchemePortalDesktop, theSchemeIsReadAtStartAndFollowedWhenTheDesktopSwitchesIt) {
    testing::SettingsPortalStandIn standIn(1);
    ASSERT_TRUE(standIn.owned());
    std::vector<bool> reported;
    const auto portal = ColorSchemePortal::connect([&](bool dark) { reported.push_back(dark); });
    ASSERT_TRUE(portal);
    ASSERT_TRUE(turnUntil([&] { return reported.size() == 1; }));
    EXPECT_TRUE(reported[0]);
    EXPECT_EQ(portal->prefersDark(), true);

    standIn.setColorScheme(0);
    ASSERT_TRUE(turnUntil([&] { return reported.size() == 2; }));
    EXPECT_FALSE(reported[1]);
    // The same value again is no change.
    standIn.setColorScheme(0);
    standIn.setColorScheme(1);
    ASSERT_TRUE(turnUntil([&] { return reported.size() == 3; }));
    EXPECT_EQ(reported, (std::vector<bool>{true, false, true}));
}

TEST(ColorSchemePortalDesktop, withoutAPortalTheSchemeStaysLight) {
    std::vector<bool> reported;
    const auto portal = ColorSchemePortal::connect([&](bool dark) { reported.push_back(dark); });
    ASSERT_TRUE(portal);
    EXPECT_FALSE(turnUntil([&] { return !reported.empty(); }));
    EXPECT_FALSE(portal->prefersDark());
}

TEST(ColorSchemePortalDesktop, onlyTheAppearanceSchemeCounts) {
    GVariant* one = g_variant_ref_sink(g_variant_new_uint32(1));
    GVariant* text = g_variant_ref_sink(g_variant_new_string("dark"));
    EXPECT_EQ(ColorSchemePortal::darkFromSetting("org.freedesktop.appearance", "color-scheme", one), true);
    EXPECT_FALSE(ColorSchemePortal::darkFromSetting("org.freedesktop.appearance", "accent-color", one));
    EXPECT_FALSE(ColorSchemePortal::darkFromSetting("org.gnome.desktop.interface", "color-scheme", one));
    EXPECT_FALSE(ColorSchemePortal::darkFromSetting("org.freedesktop.appearance", "color-scheme", text));
    g_variant_unref(one);
    g_variant_unref(text);
}

} // namespace
} // namespace quillory::gtk
