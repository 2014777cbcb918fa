#include "input/ScreenGeometry.h"

#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillory {
namespace {

using sim::SimDesktop;

TEST(ScreenGeometry, primaryScreenFlipsToTheOrigin) {
    SimDesktop desk;
    auto& screens = desk.screens();
    auto primary = NSScreen::primary(screens);
    EXPECT_EQ(primary.frame, (Rect{{0, 0}, {1440, 900}}));
    EXPECT_EQ(NSScreen::flippedFrame(screens, primary), (Rect{{0, 0}, {1440, 900}}));
    EXPECT_EQ(NSScreen::flippedVisibleFrame(screens, primary), (Rect{{0, 25}, {1440, 875}}));
}

TEST(ScreenGeometry, secondaryScreenIsFoundUpToItsRightAndLowerEdge) {
    SimDesktop desk;
    desk.screens().addScreen({{{1440, 0}, {1280, 800}}, {{1440, 0}, {1280, 800}}});
    struct Case {
        Point point;
        std::optional<double> screenMinX;  // none: no screen
    } cases[] = {
        {{2000, 100}, 1440}, {{2720, 100}, 1440}, {{2000, 800}, 1440}, {{2721, 100}, std::nullopt},
        {{2000, 801}, std::nullopt}, {{1439.5, 899}, 0}, {{1440, 850}, 0},
    };
    for (auto& c : cases) {
        auto found = NSScreen::screen(desk.screens(), c.point);
        EXPECT_EQ(found ? std::optional(found->frame.minX()) : std::nullopt, c.screenMinX) << c.point.x << "," << c.point.y;
    }
    auto secondary = *NSScreen::screen(desk.screens(), {2000, 100});
    EXPECT_EQ(NSScreen::flippedFrame(desk.screens(), secondary), (Rect{{1440, 0}, {1280, 800}}));
}

TEST(ScreenGeometry, mouseOnTheFarEdgeIsReportedOnePointInside) {
    SimDesktop desk;
    struct Case {
        Point pointer;  // top-left, as the desktop keeps it
        Point expected;
    } cases[] = {
        {{700, 300}, {700, 300}},
        {{1440, 300}, {1439, 300}},
        // Bottom-left y = 900 − (−1) − 1 = 900, the screen's height.
        {{10, -1}, {10, 0}},
    };
    for (auto& c : cases) {
        desk.model().pointer = c.pointer;
        EXPECT_EQ(flippedScreenPoint(desk.screens(), desk.inputState()), c.expected);
    }
}

TEST(ScreenGeometry, noScreenAtAllGivesAZeroPrimaryScreen) {
    SimDesktop desk;
    desk.screens().setScreens({});
    EXPECT_EQ(NSScreen::primary(desk.screens()).frame, Rect{});
    EXPECT_EQ(NSScreen::screen(desk.screens(), {0, 0}), std::nullopt);
    desk.model().pointer = {30, 40};
    auto point = flippedScreenPoint(desk.screens(), desk.inputState());
    EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
}

TEST(ScreenGeometry, mouseOffEveryScreenUsesTheNearestScreen) {
    SimDesktop desk;
    desk.screens().addScreen({{{1440, 0}, {1280, 800}}, {{1440, 0}, {1280, 800}}});
    desk.model().pointer = {3000, 100};
    EXPECT_EQ(flippedScreenPoint(desk.screens(), desk.inputState()), (Point{3000, 100}));
}

} // namespace
} // namespace quillory
