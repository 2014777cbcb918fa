#include "platform/sim/testing/SimTesting.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillory::sim {
namespace {

using namespace std::chrono_literals;
using platform::AXElement;
using platform::AXError;
using platform::AXValue;
using testing::as;

struct Tree : ::testing::Test {
    SimDesktop desk = testing::fixtureDesktop("two-apps-overlapping.json");
    SimAccessibilityTree& ax = desk.accessibility();
    SimApp editor = desk.app("com.example.editor");
    AXElement front = *editor.window("Front");

    AXElement okButton() { return as<AXElement>(ax.elementAtPosition(ax.systemWide(), {140, 135})); }
};

TEST_F(Tree, movingAWindowMovesItsElementsAndTellsObservers) {
    auto ok = okButton();
    std::vector<std::string> heard;
    auto observer = ax.createObserver(600, [&](AXElement, std::string name) { heard.push_back(name); });
    ASSERT_TRUE(observer);
    ASSERT_TRUE(ax.addNotification(*observer, editor.element(), "AXWindowMoved"));
    EXPECT_EQ(ax.addNotification(*observer, editor.element(), "AXWindowMoved"), std::unexpected(AXError::notificationAlreadyRegistered));

    ASSERT_TRUE(ax.setAttribute(front, "AXPosition", Point{150, 120}));
    EXPECT_EQ(as<Rect>(ax.attribute(ok, "AXFrame")), (Rect{{180, 150}, {60, 20}}));
    EXPECT_EQ(as<Point>(ax.attribute(ok, "AXPosition")), (Point{180, 150}));
    EXPECT_EQ(desk.windowList().onScreenWindows()->front().bounds, (Rect{{150, 120}, {400, 300}}));
    ASSERT_TRUE(ax.setAttribute(front, "AXSize", Size{500, 350}));
    EXPECT_EQ(as<Rect>(ax.attribute(front, "AXFrame")), (Rect{{150, 120}, {500, 350}}));
    EXPECT_EQ(ax.setAttribute(ok, "AXPosition", Point{0, 0}), std::unexpected(AXError::attributeUnsupported));
    EXPECT_EQ(ax.setAttribute(front, "AXPosition", Size{1, 1}), std::unexpected(AXError::illegalArgument));

    EXPECT_TRUE(heard.empty()); // delivered on the main queue
    desk.loop().runUntilIdle();
    EXPECT_EQ(heard, std::vector<std::string>{"AXWindowMoved"});
    EXPECT_EQ(ax.writes().size(), 4u);
}

TEST_F(Tree, scriptedFailuresAndAbsentValuesAreCountedLikeReads) {
    auto ok = okButton();
    ax.failAttribute(ok, "AXTitle", AXError::cannotComplete);
    ax.setAbsent(ok, "AXFrame");
    EXPECT_EQ(ax.attribute(ok, "AXTitle"), std::unexpected(AXError::cannotComplete));
    EXPECT_EQ(ax.attribute(ok, "AXFrame"), std::unexpected(AXError::noValue));
    EXPECT_EQ(ax.attribute(ok, "AXRows"), std::unexpected(AXError::attributeUnsupported));
    EXPECT_EQ(ax.readCount(ok, "AXTitle"), 1);
    ax.clearFailure(ok, "AXTitle");
    EXPECT_EQ(as<std::string>(ax.attribute(ok, "AXTitle")), "OK");
    EXPECT_EQ(ax.readCount(ok, "AXTitle"), 2);

    ax.setTrusted(false);
    EXPECT_FALSE(ax.isProcessTrusted(true));
    EXPECT_EQ(ax.trustPrompts(), 1);
    EXPECT_EQ(ax.attribute(ok, "AXTitle"), std::unexpected(AXError::apiDisabled));
    EXPECT_EQ(ax.elementAtPosition(ax.systemWide(), {140, 135}), std::unexpected(AXError::apiDisabled));
}

TEST_F(Tree, hitTestingGoesFrontToBackToTheDeepestElement) {
    struct Case {
        Point at;
        const char* role;
    };
    const Case cases[] = {
        {{140, 135}, "AXButton"},   // inside the group in the front window
        {{200, 200}, "AXGroup"},    // the group, beside the button
        {{170, 170}, "AXGroup"},    // the viewer's image lies behind the editor's group
        {{520, 420}, "AXWindow"},   // only the viewer's window
        {{50, 10}, "AXMenuBarItem"},// the frontmost app's menu bar
        {{20, 320}, "AXDockItem"},  // the Dock floats above windows
    };
    for (auto& c : cases) {
        auto hit = ax.elementAtPosition(ax.systemWide(), c.at);
        ASSERT_TRUE(hit) << c.at.x << "," << c.at.y;
        EXPECT_EQ(as<std::string>(ax.attribute(*hit, "AXRole")), c.role) << c.at.x << "," << c.at.y;
    }
    auto viewer = desk.app("com.example.viewer");
    auto image = as<AXElement>(ax.elementAtPosition(viewer.element(), {170, 170}));
    EXPECT_EQ(as<std::string>(ax.attribute(image, "AXDescription")), "cat");
    EXPECT_EQ(ax.elementAtPosition(ax.systemWide(), {1300, 800}), std::unexpected(AXError::noValue));
    ax.failElementAtPosition(AXError::cannotComplete);
    EXPECT_EQ(ax.elementAtPosition(ax.systemWide(), {140, 135}), std::unexpected(AXError::cannotComplete));
}

TEST_F(Tree, actionsChangeTheModelAndRunScriptedReactions) {
    auto viewer = desk.app("com.example.viewer");
    auto picture = *viewer.window("Picture");
    ASSERT_TRUE(ax.performAction(picture, "AXRaise"));
    EXPECT_EQ(desk.windowList().onScreenWindows()->front().number, 30);
    EXPECT_EQ(ax.actionCount(picture, "AXRaise"), 1);

    auto file = as<AXElement>(ax.elementAtPosition(ax.systemWide(), {50, 10}));
    SimElement menu(ax, editor.index(), file);
    ax.on(file, "AXPress", [&] { menu.child("AXMenu", {{40, 25}, {200, 100}}); }, 50ms);
    ASSERT_TRUE(ax.performAction(file, "AXPress"));
    EXPECT_EQ(ax.performAction(file, "AXShowMenu"), std::unexpected(AXError::actionUnsupported));
    desk.loop().advance(49ms);
    EXPECT_EQ(as<std::vector<AXElement>>(ax.attribute(file, "AXChildren")).size(), 0u);
    desk.loop().advance(1ms);
    EXPECT_EQ(as<std::vector<AXElement>>(ax.attribute(file, "AXChildren")).size(), 1u);
}

TEST_F(Tree, raisingAnotherWindowChangesTheMainWindow) {
    auto back = editor.addWindow("Second", {{600, 100}, {200, 200}});
    std::vector<std::pair<AXElement, std::string>> heard;
    auto observer = ax.createObserver(600, [&](AXElement e, std::string name) { heard.emplace_back(e, name); });
    ASSERT_TRUE(ax.addNotification(*observer, editor.element(), "AXMainWindowChanged"));
    EXPECT_EQ(as<AXElement>(ax.attribute(editor.element(), "AXMainWindow")), back.element());
    ASSERT_TRUE(ax.performAction(front, "AXRaise"));
    desk.loop().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::pair<AXElement, std::string>>{{front, "AXMainWindowChanged"}}));
    EXPECT_TRUE(as<bool>(ax.attribute(front, "AXMain")));

    ax.removeObserver(*observer);
    ASSERT_TRUE(ax.performAction(back, "AXRaise"));
    desk.loop().runUntilIdle();
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(Tree, elementsOfAQuitAppBecomeInvalid) {
    auto ok = okButton();
    desk.user().quit("com.example.editor");
    desk.loop().runUntilIdle();
    EXPECT_EQ(ax.attribute(ok, "AXTitle"), std::unexpected(AXError::invalidUIElement));
    EXPECT_EQ(ax.pid(ok), std::unexpected(AXError::invalidUIElement));
    auto gone = ax.application(600);
    EXPECT_EQ(ax.attribute(gone, "AXTitle"), std::unexpected(AXError::cannotComplete));
    EXPECT_EQ(ax.application(600), gone); // handles made separately for one element are equal
}

TEST_F(Tree, textsWithInvalidBytesAreReadAsValidUtf8) {
    auto ok = okButton();
    ASSERT_TRUE(ax.setAttribute(ok, "AXTitle", std::string("O\xFFK")));
    EXPECT_EQ(as<std::string>(ax.attribute(ok, "AXTitle")), "O\uFFFDK");
}

TEST_F(Tree, readsAreSafeFromWorkerThreads) {
    auto ok = okButton();
    std::vector<std::thread> workers;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (ax.attribute(ok, "AXFrame") && ax.actionNames(ok) && ax.pid(ok)) ++good;
        });
    for (int i = 0; i < 200; ++i) (void)ax.setAttribute(front, "AXPosition", Point{100.0 + i, 100});
    for (auto& w : workers) w.join();
    EXPECT_EQ(good.load(), 800);
}

} // namespace
} // namespace quillory::sim
