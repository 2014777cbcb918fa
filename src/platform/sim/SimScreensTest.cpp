#include "platform/sim/testing/SimTesting.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

TEST(SimScreens, reportsBottomLeftFramesAndPointer) {
    SimDesktop desk;
    desk.screens().addScreen({{{1440, 0}, {1280, 800}}, {{1440, 0}, {1280, 800}}});
    auto screens = desk.screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].visibleFrame, (Rect{{0, 0}, {1440, 875}}));
    EXPECT_EQ(screens[1].frame, (Rect{{1440, 100}, {1280, 800}}));

    desk.user().moveMouse({100, 0});
    desk.loop().runUntilIdle();
    EXPECT_EQ(desk.inputState().mouseLocation(), (Point{100, 899}));

    desk.screens().setScreens({});
    EXPECT_TRUE(desk.screens().screens().empty());
    EXPECT_EQ(desk.inputState().mouseLocation(), (Point{100, -1}));
}

TEST(SimWindowList, canBeMadeUnreadable) {
    auto desk = testing::fixtureDesktop("notes-frontmost.json");
    desk.windowList().failWindowList();
    EXPECT_EQ(desk.windowList().onScreenWindows(), std::nullopt);
}

} // namespace
} // namespace quillory::sim
