#include "input/Dock.h"

#include "model/testing/RecordingLogTesting.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using platform::DockPreferences;
using platform::PlistValue;

struct DockTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::RecordingLog log;
    Dock dock{{desk.workspace(), desk.accessibility(), desk.screens(), log}};

    DockTest() {
        // The primary screen 1440×900 on the left, a secondary 1920×1080 to its right.
        desk.screens().setScreens({{{{0, 0}, {1440, 900}}, {{0, 25}, {1440, 875}}},
                                   {{{1440, 0}, {1920, 1080}}, {{1440, 0}, {1920, 1080}}}});
    }
    void place(Rect frame) { desk.dockList().set("AXFrame", frame); }
};

TEST_F(DockTest, preferencesAreReadWithTheirFallbacks) {
    struct Case {
        const char* name;
        DockPreferences preferences;
        bool hidden;
        Dock::Orientation orientation;
    } cases[] = {
        {"no keys", {}, false, Dock::Orientation::bottom},
        {"autohide true, left", {PlistValue(true), PlistValue("left")}, true, Dock::Orientation::left},
        {"autohide 1, right", {PlistValue(1), PlistValue("right")}, true, Dock::Orientation::right},
        {"autohide 0, unknown edge", {PlistValue(0), PlistValue("top")}, false, Dock::Orientation::bottom},
        {"autohide text, orientation not text", {PlistValue("yes"), PlistValue(2)}, false, Dock::Orientation::bottom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desk.setDockPreferences(c.preferences);
        EXPECT_EQ(dock.isAutohidden(), c.hidden);
        EXPECT_EQ(dock.orientation(), c.orientation);
    }
}

TEST_F(DockTest, aHiddenDockIsPlacedByTheEdgeItSlidesInFrom) {
    const Rect secondaryBottom{{2000, 1070}, {400, 60}};  // hidden below the secondary screen's lower edge
    const Rect primaryLeft{{-70, 300}, {80, 400}};        // hidden left of the primary screen
    struct Case {
        const char* name;
        DockPreferences preferences;
        Rect frame;
        std::optional<double> screenWidth;
    } cases[] = {
        {"hidden at the bottom of the secondary screen", {PlistValue(true), PlistValue("bottom")}, secondaryBottom, 1920},
        {"hidden on the left edge", {PlistValue(true), PlistValue("left")}, primaryLeft, 1440},
        {"visible: the mid point as it is", {PlistValue(false), PlistValue("left")}, {{600, 840}, {400, 60}}, 1440},
        {"visible and off every screen", {PlistValue(false), PlistValue("left")}, primaryLeft, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desk.setDockPreferences(c.preferences);
        place(c.frame);
        auto screen = dock.screen();
        EXPECT_EQ(screen ? std::optional(screen->frame.size.width) : std::nullopt, c.screenWidth);
    }
    EXPECT_EQ(log.lines, std::vector<std::string>{"Can't find screen containing the Dock"});
}

TEST_F(DockTest, noDockOrNoListFrameGivesNone) {
    EXPECT_EQ(dock.screen(), std::nullopt);
    EXPECT_TRUE(log.lines.empty());
    desk.accessibility().setAbsent(desk.dockList(), "AXFrame");
    EXPECT_EQ(dock.screen(), std::nullopt);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Can't find Dock list element"});
}

} // namespace
} // namespace quillory
