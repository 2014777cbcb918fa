#include "platform/sim/testing/SimTesting.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

using platform::LocalEvent;
using platform::WindowSpec;
namespace EventType = platform::EventType;
namespace style = platform::style;

struct Windows : ::testing::Test {
    SimDesktop desk = testing::fixtureDesktop("notes-frontmost.json");
    SimWindows& windows = desk.windows();
    const std::string self = desk.bundle().bundleIdentifier();

    std::shared_ptr<SimWindow> make(Rect contentRect, platform::StyleMask mask = style::titled | style::closable) {
        WindowSpec spec;
        spec.contentRect = contentRect;
        spec.style = mask;
        spec.title = "Quillory";
        return windows.window(windows.create(spec)->windowNumber());
    }
    std::optional<platform::WindowInfo> listed(std::int64_t number) {
        const auto all = desk.windowList().onScreenWindows();
        for (auto& w : *all)
            if (w.number == number) return w;
        return std::nullopt;
    }
    // The program's own app exists from its first window on.
    void activateProgram() {
        desk.user().activate(self);
        desk.loop().runUntilIdle();
    }
};

TEST_F(Windows, framesAreBottomLeftWhileTheWindowListAndTheTreeSeeThemTopLeft) {
    auto w = make({{100, 200}, {700, 500}});
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(listed(w->windowNumber())) << "a new window is not shown";

    w->makeKeyAndOrderFront();
    auto info = listed(w->windowNumber());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bounds, (Rect{{100, 900 - 200 - 500}, {700, 500}}));
    EXPECT_EQ(info->ownerPid, desk.app(self).pid());
    auto element = desk.app(self).window("Quillory");
    ASSERT_TRUE(element);
    EXPECT_EQ(testing::as<Rect>(desk.accessibility().attribute(*element, "AXFrame")), info->bounds);

    // Moved through the tree (as another program would), the window reports where it now is.
    desk.user().moveWindow(w->windowNumber(), {40, 60});
    desk.loop().runUntilIdle();
    EXPECT_EQ(w->frame(), (Rect{{40, 900 - 60 - 500}, {700, 500}}));
}

TEST_F(Windows, centringSettingFramesAndTheMinimumSize) {
    auto w = make({{0, 0}, {700, 500}});
    w->center();
    // The default screen's visible frame is (0, 0, 1440, 875): a third of the free height above, two thirds below.
    EXPECT_EQ(w->frame(), (Rect{{370, 250}, {700, 500}}));

    w->setContentMinSize({300, 200});
    w->setFrame({{10, 20}, {100, 100}});
    EXPECT_EQ(w->frame(), (Rect{{10, 20}, {300, 200}}));
    EXPECT_TRUE(w->animations().empty());

    w->setFrame({{930, 567}, {500, 300}}, true);
    EXPECT_EQ(w->frame(), (Rect{{930, 567}, {500, 300}})) << "an animation completes at once";
    EXPECT_EQ(w->animations(), (std::vector<SimWindow::FrameAnimation>{{{{10, 20}, {300, 200}}, {{930, 567}, {500, 300}}}}));
}

TEST_F(Windows, aHigherLevelStaysInFrontOfWindowsShownLater) {
    auto bar = make({{0, 0}, {500, 300}}, style::fullSizeContentView);
    bar->setLevel(platform::level::mainMenu);
    bar->orderFrontRegardless();
    auto normal = make({{0, 0}, {400, 300}});
    normal->makeKeyAndOrderFront();
    auto front = desk.windowList().onScreenWindows()->front();
    EXPECT_EQ(front.number, bar->windowNumber());
    EXPECT_EQ(front.layer, 24);
    EXPECT_EQ(listed(normal->windowNumber())->layer, 0);

    normal->orderBack();
    EXPECT_EQ(desk.windowList().onScreenWindows()->back().number, normal->windowNumber());
}

TEST_F(Windows, theKeyWindowTakesTheKeyboardOnlyWhileTheProgramIsActive) {
    auto first = make({{0, 0}, {400, 300}});
    auto second = make({{0, 0}, {400, 300}});
    int firstResigned = 0, secondResigned = 0;
    auto a = first->onDidResignKey([&] { ++firstResigned; });
    auto b = second->onDidResignKey([&] { ++secondResigned; });

    first->makeKeyAndOrderFront();
    EXPECT_FALSE(first->isKey()) << "Notes is frontmost";
    activateProgram();
    EXPECT_TRUE(first->isKey());

    second->makeKeyAndOrderFront();
    EXPECT_TRUE(second->isKey());
    EXPECT_FALSE(first->isKey());
    EXPECT_EQ(firstResigned, 1);

    // Another application coming to the front takes the keyboard away.
    desk.user().activate("com.example.notes");
    desk.loop().runUntilIdle();
    EXPECT_FALSE(second->isKey());
    EXPECT_EQ(secondResigned, 1);
    activateProgram();
    EXPECT_TRUE(second->isKey());
    EXPECT_EQ(windows.keyWindow(), second);
}

TEST_F(Windows, onlyWindowsThatMayTakeTheKeyboardBecomeKey) {
    auto prompt = make({{0, 0}, {268, 88}}, style::borderless);
    activateProgram();
    prompt->makeKeyAndOrderFront();
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_FALSE(prompt->isKey()) << "a borderless window";
    prompt->setCanBecomeKey(true);
    prompt->makeKeyAndOrderFront();
    EXPECT_TRUE(prompt->isKey());

    auto bar = make({{0, 0}, {500, 300}});
    bar->orderFrontRegardless();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isKey());
    EXPECT_TRUE(prompt->isKey());
}

TEST_F(Windows, closingTellsTheObserversFirstThenHidesTheWindowAndEndsItsKeyState) {
    auto w = make({{0, 0}, {400, 300}});
    activateProgram();
    w->makeKeyAndOrderFront();
    std::vector<std::string> heard;
    auto closing = w->onWillClose([&] { heard.push_back(w->isVisible() ? "will close, visible" : "will close, hidden"); });
    auto resigning = w->onDidResignKey([&] { heard.push_back("resign"); });

    desk.user().closeWindow(*w);
    EXPECT_TRUE(w->isVisible()) << "nothing happens before the loop runs";
    desk.loop().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"will close, visible", "resign"}));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(listed(w->windowNumber()));
    EXPECT_FALSE(desk.app(self).window("Quillory")) << "gone from the tree";

    // A closed window comes back when shown again; closing a hidden one does nothing.
    w->close();
    EXPECT_EQ(heard.size(), 2u);
    w->makeKeyAndOrderFront();
    EXPECT_TRUE(listed(w->windowNumber()));
    EXPECT_TRUE(w->isKey());
}

TEST_F(Windows, aClickInAWindowRunsItsEventPath) {
    auto w = make({{100, 100}, {400, 300}});
    w->makeKeyAndOrderFront();
    w->layOutNode("name", {{20, 20}, {200, 24}});
    w->makeFirstResponder("name");
    std::vector<std::string> heard;
    bool swallow = false;
    auto filter = w->addEventFilter([&](const LocalEvent& e) {
        heard.push_back("filter " + std::to_string(e.type));
        return !swallow;
    });
    auto background = w->onBackgroundMouseDown([&](const LocalEvent&) { heard.push_back("background"); });
    auto dispatched = w->onEventDispatched([&](const LocalEvent& e) {
        // Where the first responder is, in the events' own coordinates: a click outside it ends the editing.
        if (auto responder = w->firstResponder(); responder && e.type == EventType::leftMouseDown) {
            auto field = w->frameOfNode(*responder);
            if (field && !field->contains(e.location)) w->makeFirstResponder(std::nullopt);
        }
        heard.push_back("dispatched " + std::to_string(e.type));
    });

    desk.user().clickIn(*w, {30, 30});
    desk.loop().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"filter 1", "dispatched 1", "filter 2", "dispatched 2"}));
    EXPECT_EQ(w->firstResponder(), "name") << "the click landed in the field";
    EXPECT_TRUE(w->isKey()) << "the click brought the program forward";

    heard.clear();
    desk.user().clickIn(*w, {300, 200});
    desk.loop().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"filter 1", "background", "dispatched 1", "filter 2", "dispatched 2"}));
    EXPECT_EQ(w->firstResponder(), std::nullopt);

    heard.clear();
    swallow = true;
    desk.user().clickIn(*w, {300, 200}, 1);
    desk.loop().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"filter 3", "filter 4"})) << "a swallowed event reaches nothing else";
}

TEST_F(Windows, keysGoThroughTheKeyWindowsPathWhileTheProgramIsFrontmost) {
    auto w = make({{0, 0}, {400, 300}});
    w->makeKeyAndOrderFront();
    std::vector<std::string> keys;
    auto filter = w->addEventFilter([&](const LocalEvent& e) {
        if (e.type == EventType::keyDown) keys.push_back(e.characters);
        return true;
    });
    desk.user().type("a");
    desk.loop().runUntilIdle();
    EXPECT_TRUE(keys.empty()) << "Notes is frontmost and takes the key";

    activateProgram();
    desk.user().type("b");
    desk.loop().runUntilIdle();
    EXPECT_EQ(keys, std::vector<std::string>{"b"});
}

TEST_F(Windows, settersChangeWhatTheWindowReportsAndAllListsTheLivingWindows) {
    auto w = make({{0, 0}, {500, 300}});
    w->setStyle(style::fullSizeContentView);
    w->setCollectionBehavior(platform::collection::canJoinAllSpaces | platform::collection::fullScreenAuxiliary);
    w->setMovableByBackground(true);
    w->setOpaque(false);
    w->setBackground("clear");
    w->setTitle("Recording");
    auto s = w->settings();
    EXPECT_EQ(s.style, style::fullSizeContentView);
    EXPECT_EQ(s.behavior, platform::collection::canJoinAllSpaces | platform::collection::fullScreenAuxiliary);
    EXPECT_TRUE(s.movableByBackground);
    EXPECT_FALSE(s.opaque);
    EXPECT_EQ(s.background, "clear");
    w->makeKeyAndOrderFront();
    EXPECT_TRUE(desk.app(self).window("Recording"));

    auto other = windows.create({});
    EXPECT_EQ(windows.all().size(), 2u);
    const auto number = other->windowNumber();
    other.reset();
    EXPECT_EQ(windows.all().size(), 1u);
    EXPECT_FALSE(windows.window(number));
}

TEST(SimWindowAlone, keepsItsStateWithoutADesktop) {
    SimWindow w(7, WindowSpec{.contentRect = {{1, 2}, {3, 4}}});
    EXPECT_EQ(w.windowNumber(), 7);
    EXPECT_EQ(w.frame(), (Rect{{1, 2}, {3, 4}}));
    int closed = 0;
    auto s = w.onWillClose([&] { ++closed; });
    w.makeKeyAndOrderFront();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isKey());
    w.close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
} // namespace quillory::sim
