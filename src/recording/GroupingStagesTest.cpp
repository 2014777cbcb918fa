#include "input/ClickSystemEvent.h"
#include "recording/EventReducer.h"
#include "recording/testing/ReductionTesting.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillory {
namespace {

using namespace reductiontest;
namespace ER = EventReducer;

std::shared_ptr<ClickSystemEvent> press(std::uint32_t type, std::chrono::microseconds t, std::int64_t count = 1,
                                        std::uint32_t button = 0, Point window = {}) {
    auto c = click(type, t, AccessibilityDataType::generic(notesApp), notesApp, 1, count);
    c->buttonNumber = button;
    c->windowLocation = window;
    c->absoluteLocation = window;
    return c;
}

std::shared_ptr<ClickSystemEvent> menuBarPress(std::chrono::microseconds t, std::vector<std::string> path,
                                               std::uint32_t type = 1) {
    MenuBarItemAccessibilityData data;
    data.app = notesApp;
    data.menuItemPath = std::move(path);
    return click(type, t, {AccessibilityDataType::MenuBarItem{std::move(data)}});
}

std::shared_ptr<BrowserClickStructuralNodeEvent> browserClick(std::chrono::microseconds t, Point window,
                                                              std::int64_t count = 1) {
    auto e = browserRecord<BrowserClickStructuralNodeEvent>(t);
    e->windowRelativeLocation = window;
    e->screenRelativeLocation = window;
    e->clickNumberState = count;
    return e;
}

std::shared_ptr<BrowserKeystrokeEvent> browserKey(std::string text, std::chrono::microseconds t, ModifierSet active = {},
                                                  BrowserKeystrokeType type = BrowserKeystrokeType::keyDown) {
    auto e = browserRecord<BrowserKeystrokeEvent>(t);
    e->keyString = std::move(text);
    e->activeModifiers = std::move(active);
    e->keystrokeType = type;
    return e;
}

// Each group as the positions of its events in the input; -1 for an event the stage made.
std::vector<std::vector<int>> grouped(const EventList& events,
                                      const platform::NamedChord& paste = platform::commandClipboardChords.paste) {
    std::vector<EventGroup> groups;
    for (const auto& e : events)
        ER::groupEvents(groups, e, paste);
    std::vector<std::vector<int>> shape;
    for (const auto& group : groups) {
        auto& positions = shape.emplace_back();
        for (const auto& e : group) {
            auto found = std::ranges::find(events, e);
            positions.push_back(found == events.end() ? -1 : static_cast<int>(found - events.begin()));
        }
    }
    return shape;
}

using Shape = std::vector<std::vector<int>>;

struct GroupingCase {
    const char* name;
    EventList events;
    Shape groups;
};

TEST(GroupEvents, groupsEachGestureAtTheEdgesOfItsWindows) {
    const auto cmdTab = [](std::chrono::microseconds t, ModifierSet m) { return key(KeyboardKey::tab, t, 10, m); };
    const std::vector<GroupingCase> cases{
        {"double click", {press(1, 0ms), press(2, 50ms), press(1, 250ms, 2), press(2, 300ms, 2)}, {{0, 1, 2, 3}}},
        {"second press 499 ms after the mouse-up", {press(1, 0ms), press(2, 10ms), press(1, 509ms, 2)}, {{0, 1, 2}}},
        {"second press 500 ms after joins by the click rule", {press(1, 0ms), press(2, 10ms), press(1, 510ms, 2)},
         {{0, 1, 2}}},
        {"other button within 499 ms starts anew", {press(1, 0ms), press(2, 10ms), press(3, 509ms, 2, 1), press(4, 520ms)},
         {{0, 1}, {2, 3}}},
        {"other button at 500 ms joins", {press(1, 0ms), press(2, 10ms), press(3, 510ms, 2, 1)}, {{0, 1, 2}}},
        {"single clicks ten seconds apart", {press(1, 0ms), press(2, 10ms), press(1, 10s), press(2, 10010ms)},
         {{0, 1, 2, 3}}},
        {"back to the menu bar", {menuBarPress(0ms, {"File", "Open"}), menuBarPress(800ms, {})}, {{0}, {1}}},
        {"menu bar then element", {menuBarPress(0ms, {}), press(1, 800ms)}, {{0}, {1}}},
        {"element then menu bar", {press(1, 0ms), menuBarPress(800ms, {})}, {{0}, {1}}},
        {"double click on the menu bar", {menuBarPress(0ms, {}), menuBarPress(10ms, {}, 2), press(1, 100ms, 2)},
         {{0, 1, 2}}},
        {"mouse-up after a window move", {std::make_shared<WindowMovedEvent>(notesApp, at(0ms)), press(2, 10ms)},
         {{0}}},
        {"mouse-up after a navigation",
         {navigation<BrowserNavigationStartedEvent>("https://a.example/", 1, 0ms), press(2, 10ms)},
         {{0}}},
        {"mouse-up after a paste", {paste("x", 0ms), press(2, 10ms)}, {{0}, {1}}},
        {"command-tab with its window change",
         {press(1, 0ms), cmdTab(1s, {Modifier::command}), windowChanged(notesApp, 1100ms)},
         {{0}, {1, 2}}},
        {"command-shift-tab", {cmdTab(0ms, {Modifier::command, Modifier::shift}), windowChanged(notesApp, 900ms)},
         {{0, 1}}},
        {"command-option-tab is a plain key",
         {cmdTab(0ms, {Modifier::command, Modifier::alt}), windowChanged(notesApp, 300ms)},
         {{0}}},
        {"window change 301 ms after a key", {key(KeyboardKey::a, 0ms), windowChanged(notesApp, 301ms)}, {{0}, {1}}},
        {"window change then activation of any application",
         {windowChanged(notesApp, 0ms), activated(notesApp, 5ms), windowChanged(chromeApp, 10ms)},
         {{0, 1, 2}}},
        {"activation of another application after a window change",
         {windowChanged(notesApp, 0ms), activated(chromeApp, 5ms)},
         {{0}}},
        {"activation 301 ms after", {key(KeyboardKey::a, 0ms), activated(notesApp, 301ms)}, {{0}, {1}}},
        {"activation after the mouse-up", {press(1, 0ms), press(2, 50ms), activated(notesApp, 100ms)}, {{0, 1}}},
        {"activation after a continued press",
         {press(1, 0ms), press(2, 50ms), press(1, 100ms, 2), activated(notesApp, 150ms)},
         {{0, 1, 2}}},
        {"browser key-up", {key(KeyboardKey::a, 0ms), browserKey("a", 5ms, {}, BrowserKeystrokeType::keyUp)}, {{0}}},
        {"browser key-down after system keys", {key(KeyboardKey::a, 0ms), browserKey("a", 5ms)}, {{0, 1}}},
        {"paste and its command-v", {paste("x", 0ms), browserKey("v", 5ms, {Modifier::command})}, {{0, 1}}},
        {"paste and command-shift-v",
         {paste("x", 0ms), browserKey("v", 5ms, {Modifier::command, Modifier::shift})},
         {{0}, {1}}},
        {"navigation between keys",
         {key(KeyboardKey::a, 0ms), navigation<BrowserNavigationCommittedEvent>("https://a.example/", 1, 1s),
          key(KeyboardKey::b, 2s)},
         {{0}, {1}, {2}}},
        {"browser click after system clicks", {press(1, 0ms), press(2, 10ms), browserClick(20ms, {})},
         {{0, 1, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grouped(c.events), c.groups) << c.name;
}

TEST(GroupEvents, aPasteJoinsTheBrowsersReportOfTheDesktopsPasteChord) {
    const auto control = platform::controlClipboardChords.paste;
    EXPECT_EQ(grouped({paste("x", 0ms), browserKey("v", 5ms, {Modifier::control})}, control), (Shape{{0, 1}}));
    EXPECT_EQ(grouped({paste("x", 0ms), browserKey("v", 5ms, {Modifier::command})}, control), (Shape{{0}, {1}}));
}

TEST(GroupEvents, aPressOfAnotherButtonKeepsItsCountOfOneForEveryLaterReduction) {
    auto right = press(3, 400ms, 2, 1);
    const EventList events{press(1, 0ms), press(2, 50ms), right, press(4, 450ms, 2, 1)};
    EXPECT_EQ(grouped(events), (Shape{{0, 1}, {2, 3}}));
    EXPECT_EQ(right->clickNumberState, 1);
    // The same records again: the count of 1 no longer continues the click, so the press joins as a separate
    // click, which stage 8 keeps apart all the same.
    EXPECT_EQ(grouped(events), (Shape{{0, 1, 2, 3}}));
}

TEST(GroupEvents, anActivationWithin300msOfAPressReplacesItByAnActivatingCopy) {
    auto down = press(1, 1000ms);
    down->activeModifiers = {Modifier::command};
    down->heldModifiers = {Modifier::command};
    down->neighboringElements.resize(1);
    const EventList events{key(KeyboardKey::a, 0ms), down, activated(chromeApp, 1300ms)};
    std::vector<EventGroup> groups;
    for (const auto& e : events)
        ER::groupEvents(groups, e, platform::commandClipboardChords.paste);
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[1].size(), 1u);
    const auto& copy = dynamic_cast<const ClickSystemEvent&>(*groups[1][0]);
    EXPECT_NE(groups[1][0], down);
    EXPECT_TRUE(copy.didActivateApp);
    EXPECT_TRUE(copy.neighboringElements.empty());
    EXPECT_TRUE(copy.activeModifiers.empty());
    EXPECT_TRUE(copy.heldModifiers.empty());
    EXPECT_EQ(copy.timestamp(), down->timestamp());
    EXPECT_FALSE(down->didActivateApp);
    EXPECT_EQ(down->neighboringElements.size(), 1u);
    // 301 ms after the press the activation stands on its own.
    EXPECT_EQ(grouped({press(1, 0ms), activated(chromeApp, 301ms)}), (Shape{{0}, {1}}));
}

struct Stage8 : ::testing::Test, StageServices {
    // The positions in the group of the events the stage keeps.
    std::vector<int> best(const EventGroup& group) {
        std::vector<int> positions;
        for (const auto& e : ER::bestEventsOfGroup(group, services))
            positions.push_back(static_cast<int>(std::ranges::find(group, e) - group.begin()));
        return positions;
    }
};

struct BestCase {
    const char* name;
    EventGroup group;
    std::vector<int> kept;
};

TEST_F(Stage8, eachGroupGivesTheEventsThatStandForIt) {
    const auto down = [](std::chrono::microseconds t, std::int64_t n = 1, Point p = {}) {
        return press(1, t, n, 0, p);
    };
    const auto up = [](std::chrono::microseconds t, std::int64_t n = 1, Point p = {}) { return press(2, t, n, 0, p); };
    const std::vector<BestCase> cases{
        {"one event", {paste("x", 0ms)}, {0}},
        {"single click", {down(0ms), up(10ms)}, {0}},
        {"double click", {down(0ms), up(10ms), down(100ms, 2), up(110ms, 2)}, {2}},
        {"triple click", {down(0ms), up(10ms), down(100ms, 2), up(110ms, 2), down(200ms, 3), up(210ms, 3)}, {4}},
        {"two single clicks", {down(0ms), up(10ms), down(9s), up(9010ms)}, {0, 2}},
        {"counts 1, 2, 1", {down(0ms), down(100ms, 2), down(9s)}, {1, 2}},
        {"mouse-ups only", {up(0ms), up(10ms)}, {}},
        {"menu-bar clicks", {menuBarPress(0ms, {}), menuBarPress(10ms, {}), menuBarPress(20ms, {}, 2)}, {1}},
        {"menu-bar mouse-ups", {menuBarPress(0ms, {}, 2), menuBarPress(10ms, {}, 2)}, {}},
        {"twin 1.5 points away", {down(0ms), up(10ms), browserClick(100ms, {1.5, 0})}, {2}},
        {"twin exactly 2 points away", {down(0ms), up(10ms), browserClick(100ms, {0, 2})}, {2}},
        {"2.5 points away", {down(0ms), up(10ms), browserClick(100ms, {2.5, 0})}, {0, 2}},
        {"twin at 2000 ms", {down(0ms), browserClick(2000ms, {})}, {1}},
        {"2001 ms later", {down(0ms), up(10ms), browserClick(2001ms, {})}, {0, 2}},
        {"browser click before its system click", {browserClick(0ms, {}), down(5ms), up(10ms)}, {0}},
        {"five with the browser click 1 point from the first", 
         {down(0ms), up(10ms), browserClick(20ms, {1, 0}), down(30ms, 2), up(40ms, 2)}, {2, 0}},
        {"five at exactly the square root of 2",
         {down(0ms), up(10ms), browserClick(20ms, {1, 1}), down(30ms, 2, {5, 5}), up(40ms, 2)}, {2, 3}},
        {"five at 1.5 points",
         {down(0ms), up(10ms), browserClick(20ms, {1.5, 0}), down(30ms, 2, {5, 5}), up(40ms, 2)}, {2, 3}},
        {"command-tab switch",
         {key(KeyboardKey::tab, 0ms, 10, {Modifier::command}), windowChanged(notesApp, 50ms),
          activated(notesApp, 60ms)},
         {2}},
        {"paste and its command-v", {paste("x", 0ms), browserKey("v", 5ms, {Modifier::command})}, {0}},
        {"system keys only", {key(KeyboardKey::a, 0ms), key(KeyboardKey::b, 10ms)}, {0, 1}},
        {"system keys with their browser twins",
         {key(KeyboardKey::a, 0ms), key(KeyboardKey::b, 10ms), browserKey("a", 20ms), browserKey("b", 30ms)},
         {2, 3}},
        {"browser key before its system key", {browserKey("a", 0ms), key(KeyboardKey::a, 10ms)}, {0}},
        {"browser twin 2500 ms later", {key(KeyboardKey::a, 0ms), browserKey("a", 2500ms)}, {0, 1}},
        {"shifted browser key", {key(KeyboardKey::one, 0ms, 10, {Modifier::shift}), browserKey("!", 5ms, {Modifier::shift})},
         {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(best(c.group), c.kept) << c.name;
}

TEST_F(Stage8, aGroupOfNoKnownShapeIsReportedAndGivesNothing) {
    EXPECT_TRUE(ER::bestEventsOfGroup({paste("x", 0ms), paste("y", 5ms)}, services).empty());
    EXPECT_EQ(log.count("Unexpected grouped events: "), 1u);
    EXPECT_EQ(ER::ungroupUnrelatedClickEvents({paste("x", 0ms)}, services).size(), 1u);
    EXPECT_EQ(log.count("EventReducer.ungroupUnrelatedClickEvents expects an array of click events"), 1u);
    EXPECT_EQ(ER::ungroupUnrelatedKeystrokeEvents({paste("x", 0ms)}, services).size(), 1u);
    EXPECT_EQ(log.count("EventReducer.ungroupUnrelatedKeystrokeEvents expects an array of keystroke events"), 1u);
}

TEST_F(Stage8, subgroupsChangeWhereTheKindChanges) {
    // A lone system key, then a twin pair that became the browser report, then an unmatched system key.
    auto subgroups = ER::ungroupUnrelatedKeystrokeEvents(
        {key(KeyboardKey::a, 0ms), key(KeyboardKey::b, 10ms), browserKey("b", 20ms), key(KeyboardKey::c, 5s)},
        services);
    std::vector<std::size_t> sizes;
    for (const auto& s : subgroups)
        sizes.push_back(s.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 1, 1}));
}

TEST(MergeBrowserClickEvents, aBrowserPressSupersedesTheOneBeforeIt) {
    const auto b = [](std::int64_t n) { return EventPtr(browserClick(0ms, {}, n)); };
    constexpr auto top = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        EventList events;
        std::vector<int> kept;
    };
    const std::vector<Case> cases{
        {"1 then 2", {b(1), b(2)}, {1}},
        {"1, 2, 3", {b(1), b(2), b(3)}, {2}},
        {"2 then 1", {b(2), b(1)}, {0, 1}},
        {"a system click between", {b(1), press(1, 0ms), b(2)}, {0, 1, 2}},
        {"one", {b(1)}, {0}},
        {"none", {}, {}},
        // Counts come from any local process: the largest neither overflows nor wraps round to the smallest.
        {"the largest after the one below it", {b(top - 1), b(top)}, {1}},
        {"the largest twice", {b(top), b(top)}, {1}},
        {"the smallest after the largest", {b(top), b(std::numeric_limits<std::int64_t>::min())}, {0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<int> kept;
        for (const auto& e : ER::mergeBrowserClickEvents(c.events))
            kept.push_back(static_cast<int>(std::ranges::find(c.events, e) - c.events.begin()));
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

} // namespace
} // namespace quillory
