#include "actions/SystemClickAction.h"
#include "runner/testing/RunnerTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

using ::testing::ElementsAre;
using platform::SynthType;

ElementClickTarget target(std::string attribute, std::string value, AccessibilityRole role,
                          ListAncestorRoleType list = ListAncestorRoleType::none()) {
    ElementClickTarget t;
    t.attributeIdentifier = {std::move(attribute), std::move(value)};
    t.accessibilityRole = role;
    t.listAncestorRoleType = list;
    return t;
}

struct ClickSpec {
    ClickTargetStrategy strategy = ClickTargetStrategy::element();
    std::optional<ElementClickTarget> target;
    std::optional<AccessibilityWindow> window;
    Point windowPoint{}, screenPoint{};
    // Leave the corner the step chose from the recorded window, or force one.
    std::optional<Corner> corner;
    std::int64_t clicks = 1;
    std::uint32_t button = 0;
    ModifierSet modifiers;
    bool didActivateApp = false;
    std::uint64_t waitTime = 0;
    std::optional<AccessibilityApp> app = notesApp();
};

std::shared_ptr<SystemClickAction> click(ClickSpec s) {
    auto step = std::make_shared<SystemClickAction>(1, s.clicks, s.button, s.strategy, s.target,
                                                    std::vector<NeighboringElement>{}, s.modifiers, s.screenPoint,
                                                    s.windowPoint, s.app, s.window, s.didActivateApp, s.waitTime,
                                                    std::nullopt);
    if (s.corner) {
        step->setRelativeCoordinateBaseCorner(*s.corner);
        step->setWindowRelativeCoordinate(s.windowPoint);
    }
    return step;
}

class SystemClickTest : public RunnerTest {
protected:
    sim::SimApp notes() { return desk.app("com.example.notes"); }
    // The elements that received a button-down, in order.
    std::vector<platform::AXElement> pressed() {
        std::vector<platform::AXElement> elements;
        for (auto& c : notes().clicks())
            if (platform::isMouseDownEvent(c.type)) elements.push_back(c.element);
        return elements;
    }
    AccessibilityWindow recorded(const sim::SimElement& window, Rect frame) {
        return {std::string("Doc"), std::nullopt, frame, notes().windowNumbers().empty() ? 0 : windowNumberOf(window)};
    }
    std::int64_t windowNumberOf(const sim::SimElement& window) {
        for (auto number : notes().windowNumbers())
            if (auto w = notes().window("Doc"); w && w->element() == window.element()) return number;
        return 0;
    }
    std::string runAndGetFailure(ActionList steps, Duration time = 20s) {
        runner.run(makeMacro(std::move(steps)), false, 1, false);
        loop().advance(time);
        return alerts.shown().empty() ? "" : alerts.shown().back().spec.informativeText;
    }
};

// --- Event lists -------------------------------------------------------------------------------------------------

TEST(MouseClickEventsTest, buildsDownUpAndAReleaseOfModifiersPerClickState) {
    auto events = multiClickEvents(1, 3, 2, {Modifier::command, Modifier::shift}, {5, 6});
    ASSERT_EQ(events.size(), 9u);
    const std::uint64_t flags = modifierEventFlags(ModifierSet{Modifier::command, Modifier::shift});
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        const std::int64_t state = static_cast<std::int64_t>(i / 3) + 1;
        switch (i % 3) {
        case 0: EXPECT_EQ(e.type, SynthType::otherDown); break;
        case 1: EXPECT_EQ(e.type, SynthType::otherUp); break;
        case 2: EXPECT_EQ(e.type, SynthType::flagsChanged); break;
        }
        if (i % 3 == 2) {
            EXPECT_EQ(e.flags, 0u);
        } else {
            EXPECT_EQ(e.button, 2);
            EXPECT_EQ(e.clickState, state);
            EXPECT_EQ(e.flags, flags);
            EXPECT_EQ(e.location, (Point{5, 6}));
        }
    }
    EXPECT_EQ(multiClickEvents(2, 2, 0, {}, {}).size(), 3u);
    EXPECT_EQ(mouseClickEvents(1, 1, {}, {}).front().type, SynthType::rightDown);
}

TEST(ScrollWheelEventsTest, leavesOutZeroAndUnrepresentableDeltas) {
    auto both = scrollWheelEvents(-12.7, 30.2);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].wheel2, -12);
    EXPECT_EQ(both[0].wheel1, 0);
    EXPECT_EQ(both[1].wheel1, 30);
    EXPECT_TRUE(both[1].pixelUnits);
    EXPECT_TRUE(scrollWheelEvents(0, 0).empty());
    EXPECT_TRUE(scrollWheelEvents(std::nan(""), 1e12).empty());
}

TEST_F(SystemClickTest, coordinatePointsByCorner) {
    notes().addWindow("Doc", {{200, 100}, {800, 600}});
    struct Case {
        ClickTargetStrategy strategy;
        Point offset;
        Corner corner;
        Point expected;
    } cases[] = {
        {ClickTargetStrategy::screenRelative(), {100, 50}, Corner::bottomRight, {1340, 850}},
        {ClickTargetStrategy::windowRelative(), {20, 30}, Corner::topRight, {980, 130}},
        {ClickTargetStrategy::windowRelative(), {20, 30}, Corner::bottomLeft, {220, 670}},
    };
    for (auto& c : cases) {
        auto step = click({.strategy = c.strategy, .windowPoint = c.offset, .screenPoint = c.offset, .corner = c.corner});
        step->setRelativeCoordinateBaseCorner(c.corner);
        auto events = runner.clickEvents(step);
        loop().runUntilIdle();
        ASSERT_TRUE(events.isFulfilled());
        EXPECT_EQ(events.value()->front().location, c.expected) << step->clickTargetStrategy().caseName();
    }
    // Without a window in the tree, the application's window of the window server places the point (an
    // application that publishes nothing has none in the tree); without an application the offset is the point.
    EXPECT_EQ(runner.clickEventsInWindow(std::nullopt, *click({.strategy = ClickTargetStrategy::windowRelative(),
                                                               .windowPoint = {20, 30}, .corner = Corner::topRight}))
                  .front()
                  .location,
              (Point{980, 130}));
    EXPECT_EQ(runner.clickEventsInWindow(std::nullopt, *click({.strategy = ClickTargetStrategy::windowRelative(),
                                                               .windowPoint = {20, 30}, .corner = Corner::topRight,
                                                               .app = std::nullopt}))
                  .front()
                  .location,
              (Point{20, 30}));
}

TEST_F(SystemClickTest, elementPointUsesTheRecordedOffsetOnlyWhenItFits) {
    auto window = notes().addWindow("Doc", {{0, 0}, {800, 600}});
    auto button = window.button("OK", {{10, 10}, {80, 20}});
    auto t = target("AXTitle", "OK", AccessibilityRole::button);
    t.offsetLocation = Point{5, 5};
    auto step = click({.target = t});
    EXPECT_EQ(runner.clickEventsAtElement(button, *step, t)->front().location, (Point{15, 15}));
    t.offsetLocation = Point{90, 5};
    EXPECT_EQ(runner.clickEventsAtElement(button, *step, t)->front().location, (Point{50, 20}));
}

TEST_F(SystemClickTest, aSystemPreferencesCloseButtonIsClosedWithCommandW) {
    auto window = notes().addWindow("Doc", {{0, 0}, {800, 600}});
    auto close = window.button("", {{5, 5}, {12, 12}});
    close.set("AXSubrole", std::string("AXCloseButton"));
    auto t = target("AXDescription", "close button", AccessibilityRole::button);
    auto step = click({.target = t, .app = AccessibilityApp::systemPreferences()});
    auto events = runner.clickEventsAtElement(close, *step, t);
    ASSERT_TRUE(events);
    ASSERT_EQ(events->size(), 2u);
    EXPECT_EQ((*events)[0].type, SynthType::keyDown);
    EXPECT_EQ((*events)[0].flags, modifierEventFlags(Modifier::command));
    EXPECT_EQ((*events)[1].flags, 0u);
}

// --- Replays -----------------------------------------------------------------------------------------------------

TEST_F(SystemClickTest, aToolbarButtonIsFoundAfterItsWindowMovedAndGrew) {
    const Rect then{{100, 100}, {800, 600}};
    auto window = notes().addWindow("Doc", {{300, 200}, {1000, 700}});
    auto toolbar = window.child("AXToolbar", {{300, 200}, {1000, 40}});
    auto share = toolbar.button("Share", {{1250, 210}, {30, 20}});
    auto other = window.button("Share", {{320, 400}, {30, 20}});
    auto t = target("AXTitle", "Share", AccessibilityRole::button);
    t.elementSize = Size{30, 20};
    // Recorded 35 pt left of the old right edge: the step measures it from that corner.
    auto step = click({.target = t, .window = recorded(window, then), .windowPoint = {765, 20}});
    EXPECT_EQ(runAndGetFailure({step}), "");
    EXPECT_THAT(pressed(), ElementsAre(share.element()));
    (void)other;
}

// A hidden tool bar stays in the tree with an empty frame (Qt keeps one turned off in its settings so).
TEST_F(SystemClickTest, aHiddenElementIsNoMatchAndIsNeverClicked) {
    auto window = notes().addWindow("Doc", {{100, 100}, {800, 600}});
    auto hiddenBar = window.child("AXToolbar", {{0, 0}, {0, 0}});
    auto hiddenSave = hiddenBar.button("Save", {{0, 0}, {0, 0}});
    auto inToolbar = target("AXTitle", "Save", AccessibilityRole::button);
    inToolbar.ancestorRole = AccessibilityRole::toolbar;
    auto step = [&] { return click({.target = inToolbar, .window = recorded(window, {{100, 100}, {800, 600}}), .windowPoint = {20, 15}}); };
    auto mouseDowns = [&] {
        std::vector<Point> at;
        for (auto& e : posted())
            if (e.event.type == SynthType::leftDown) at.push_back(e.event.location);
        return at;
    };

    // The only tool bar is hidden: the step fails as when the button is gone, and nothing is clicked.
    EXPECT_THAT(runAndGetFailure({step()}), ::testing::HasSubstr("couldn't find the element"));
    EXPECT_TRUE(mouseDowns().empty());

    // The shown tool bar is the window's toolbar, and the shown one of two same-titled buttons the match.
    const auto failures = alerts.shown().size();
    auto shownSave = window.child("AXToolbar", {{100, 100}, {800, 40}}).button("Save", {{110, 108}, {40, 24}});
    runAndGetFailure({step()});
    EXPECT_THAT(pressed(), ElementsAre(shownSave.element()));
    auto anywhere = target("AXTitle", "Print", AccessibilityRole::button);
    window.button("Print", {{0, 0}, {0, 0}});
    auto print = window.button("Print", {{300, 300}, {60, 24}});
    runAndGetFailure({click({.target = anywhere, .window = recorded(window, {{100, 100}, {800, 600}}), .windowPoint = {220, 210}})});
    EXPECT_THAT(pressed(), ElementsAre(shownSave.element(), print.element()));
    EXPECT_EQ(alerts.shown().size(), failures);
    (void)hiddenSave;
}

TEST_F(SystemClickTest, aClickOutsideEveryScreenIsNeverPosted) {
    auto window = notes().addWindow("Doc", {{100, 100}, {800, 600}});
    // Recorded far beyond the window's corner: the window-relative point lies off every screen.
    auto step = click({.strategy = ClickTargetStrategy::windowRelative(), .window = recorded(window, {{100, 100}, {800, 600}}),
                       .windowPoint = {-5000, 20}, .corner = Corner::topLeft});
    EXPECT_THAT(runAndGetFailure({step}), ::testing::HasSubstr("outside every screen"));
    for (auto& e : posted()) EXPECT_NE(e.event.type, SynthType::leftDown);
}

TEST_F(SystemClickTest, aListItemIsFoundAfterTheListWasReorderedAndAnItemInsertedAboveIt) {
    auto window = notes().addWindow("Doc", {{0, 0}, {800, 600}});
    auto list = window.child("AXList", {{0, 0}, {300, 600}});
    std::vector<sim::SimElement> rows;
    const char* live[] = {"Gamma", "New", "Beta", "Alpha"};
    for (int i = 0; i < 4; ++i) rows.push_back(list.staticText(live[i], {{0, 20.0 * i}, {300, 20}}));
    auto step = click({.target = target("AXValue", "Beta", AccessibilityRole::staticText,
                                        ListAncestorRoleType::role(AccessibilityRole::list)),
                       .window = recorded(window, {{0, 0}, {800, 600}}),
                       .windowPoint = {50, 30}}); // where "Beta" was: now "New" lies there
    EXPECT_EQ(runAndGetFailure({step}), "");
    EXPECT_THAT(pressed(), ElementsAre(rows[2].element()));
}

TEST_F(SystemClickTest, aToggleWordCheckBoxIsFoundUnderItsOtherLabel) {
    auto window = notes().addWindow("Doc", {{0, 0}, {800, 600}});
    auto box = window.child("AXCheckBox", {{40, 40}, {120, 20}});
    box.set("AXTitle", std::string("Turn Off"));
    auto step = click({.strategy = ClickTargetStrategy::toggleableWordElement(),
                       .target = target("AXTitle", "Turn On", AccessibilityRole::checkBox),
                       .window = recorded(window, {{0, 0}, {800, 600}}),
                       .windowPoint = {500, 500}});
    EXPECT_EQ(runAndGetFailure({step}), "");
    EXPECT_THAT(pressed(), ElementsAre(box.element()));
}

TEST_F(SystemClickTest, aFieldIsFoundByItsNeighbouringLabel) {
    auto window = notes().addWindow("Doc", {{100, 100}, {800, 600}});
    window.staticText("Name:", {{120, 150}, {60, 20}});
    auto field = window.textField("", {{190, 150}, {200, 20}});
    NeighboringElement label{.edge = Edge::leading,
                             .elementClickTarget = target("AXValue", "Name:", AccessibilityRole::staticText),
                             .windowRelativeCoordinate = {30, 60},
                             .neighborEdgeToNodeCenterOffset = {110, 0}};
    auto step = click({.strategy = ClickTargetStrategy::neighborRelative(label),
                       .window = recorded(window, {{100, 100}, {800, 600}})});
    EXPECT_EQ(runAndGetFailure({step}), "");
    EXPECT_THAT(pressed(), ElementsAre(field.element()));
}

TEST_F(SystemClickTest, twoCandidatesThatNothingSeparatesAreAskedAboutOnceAndNeverGuessed) {
    // Both span the recorded x, and the recorded click is far from every corner and inside neither.
    auto window = notes().addWindow("Doc", {{0, 50}, {1000, 800}});
    window.button("OK", {{480, 100}, {40, 20}});
    auto second = window.button("OK", {{480, 700}, {40, 20}});
    auto step = click({.target = target("AXTitle", "OK", AccessibilityRole::button),
                       .window = recorded(window, {{0, 50}, {1000, 800}}),
                       .windowPoint = {500, 400}});
    runner.run(makeMacro({step}), false, 1, false);
    loop().advance(5s);
    ASSERT_EQ(alerts.openSheetCount(), 1u);
    EXPECT_TRUE(pressed().empty());
    ASSERT_TRUE(alerts.press("Continue", 1)) << alerts.openSheet()->spec.informativeText;
    loop().advance(5s);
    EXPECT_EQ(alerts.shown().size(), 1u) << alerts.shown().back().spec.informativeText;
    EXPECT_THAT(pressed(), ElementsAre(second.element()));
}

TEST_F(SystemClickTest, aSameTitledElementAtAMirroredCornerIsNeverClickedInsteadOfTheRecordedOne) {
    auto window = notes().addWindow("Doc", {{0, 0}, {600, 400}});
    auto topLeft = window.button("Add", {{10, 10}, {60, 25}});
    auto bottomRight = window.button("Add", {{530, 365}, {60, 25}});
    // Recorded 30 pt left of the right edge and 20 up from the bottom, on the bottom-right button.
    auto step = [&] {
        return click({.target = target("AXTitle", "Add", AccessibilityRole::button),
                      .window = recorded(window, {{0, 0}, {600, 400}}),
                      .windowPoint = {30, 20},
                      .corner = Corner::bottomRight});
    };
    EXPECT_EQ(runAndGetFailure({step()}), "");
    EXPECT_THAT(pressed(), ElementsAre(bottomRight.element()));

    // Grown: nothing lies 30 by 20 pt from the bottom-right corner any more, while the mirrored points find a
    // different "Add" button each.
    window.set("AXFrame", Rect{{0, 0}, {1000, 800}});
    bottomRight.set("AXFrame", Rect{{10, 765}, {60, 25}});
    runner.run(makeMacro({step()}), false, 1, false);
    loop().advance(10s);
    ASSERT_EQ(alerts.openSheetCount(), 1u);
    EXPECT_EQ(pressed().size(), 1u);
    (void)topLeft;
}

TEST_F(SystemClickTest, anElementThatKeepsMovingIsClickedWhereItSettles) {
    auto window = notes().addWindow("Doc", {{0, 0}, {800, 600}});
    auto button = window.button("Go", {{100, 100}, {40, 20}});
    std::vector<std::pair<Duration, platform::AXValue>> path;
    // Sliding in from the left for 300 ms once the click has found it.
    for (int i = 1; i <= 12; ++i) path.push_back({std::chrono::milliseconds(25 * i), Rect{{100.0 + 10 * i, 100}, {40, 20}}});
    desk.accessibility().setTimeline(button, "AXFrame", path);
    auto step = click({.target = target("AXTitle", "Go", AccessibilityRole::button),
                       .window = recorded(window, {{0, 0}, {800, 600}}),
                       .windowPoint = {120, 110}});
    EXPECT_EQ(runAndGetFailure({step}), "");
    ASSERT_THAT(pressed(), ElementsAre(button.element()));
    EXPECT_EQ(notes().clicks().front().location, (Point{240, 110}));
}

TEST_F(SystemClickTest, aTargetOutsideItsScrollAreaIsScrolledIntoView) {
    auto window = notes().addWindow("Doc", {{0, 0}, {800, 600}});
    auto area = window.child("AXScrollArea", {{0, 50}, {800, 500}});
    auto button = area.button("Far", {{100, 900}, {40, 20}});
    button.actions({"AXPress", "AXScrollToVisible"});
    button.on("AXScrollToVisible", [&] { button.set("AXFrame", Rect{{100, 400}, {40, 20}}); });
    auto step = click({.target = target("AXTitle", "Far", AccessibilityRole::button),
                       .window = recorded(window, {{0, 0}, {800, 600}}),
                       .windowPoint = {120, 910}});
    EXPECT_EQ(runAndGetFailure({step}), "");
    EXPECT_THAT(pressed(), ElementsAre(button.element()));
}

TEST_F(SystemClickTest, withoutScrollToVisibleTheAreaIsWheeledAndAStillHiddenTargetFails) {
    auto window = notes().addWindow("Doc", {{0, 0}, {800, 600}});
    auto area = window.child("AXScrollArea", {{0, 50}, {800, 500}});
    area.button("Far", {{100, 900}, {40, 20}});
    auto step = click({.target = target("AXTitle", "Far", AccessibilityRole::button),
                       .window = recorded(window, {{0, 0}, {800, 600}}),
                       .windowPoint = {120, 910}});
    EXPECT_THAT(runAndGetFailure({step}), ::testing::HasSubstr("couldn't find the element"));
    std::vector<platform::SynthEvent> wheels;
    for (auto& e : posted())
        if (e.event.type == SynthType::scrollWheel) wheels.push_back(e.event);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[1].wheel1, (50 + 500 - 20 - 900) - 50); // the area's bottom minus the element's, less the margin
    EXPECT_TRUE(pressed().empty());
}

// GTK 3 offers every component the scroll-to call and implements it nowhere.
TEST_F(SystemClickTest, aRefusedScrollToVisibleFallsBackToTheWheel) {
    auto window = notes().addWindow("Doc", {{0, 0}, {800, 600}});
    auto area = window.child("AXScrollArea", {{0, 50}, {800, 500}});
    auto button = area.button("Far", {{100, 900}, {40, 20}});
    button.actions({"AXPress", "AXScrollToVisible"});
    desk.accessibility().failAction(button, "AXScrollToVisible", platform::AXError::cannotComplete);
    auto step = click({.target = target("AXTitle", "Far", AccessibilityRole::button),
                       .window = recorded(window, {{0, 0}, {800, 600}}),
                       .windowPoint = {120, 910}});
    (void)runAndGetFailure({step});
    std::size_t wheels = 0;
    for (auto& e : posted()) wheels += e.event.type == SynthType::scrollWheel;
    EXPECT_EQ(wheels, 2u);
}

// GTK gives a list row that is scrolled out of view no place; the rows shown say where it lies.
TEST_F(SystemClickTest, aTargetWithoutAPlaceIsWheeledTowardFromTheRowsShown) {
    auto window = notes().addWindow("Doc", {{0, 0}, {800, 600}});
    auto area = window.child("AXScrollArea", {{0, 50}, {800, 100}});
    auto list = area.child("AXList", {{0, 50}, {800, 100}});
    for (int i = 0; i < 5; ++i)
        list.child("AXRow", {{0, 50.0 + 20 * i}, {800, 20}}).staticText("Row " + std::to_string(i), {{0, 50.0 + 20 * i}, {80, 20}});
    list.child("AXRow").child("AXStaticText").set("AXValue", std::string("Far"));
    const auto inList = ListAncestorRoleType::role(AccessibilityRole::list);
    auto step = click({.target = target("AXValue", "Far", AccessibilityRole::staticText, inList),
                       .window = recorded(window, {{0, 0}, {800, 600}}),
                       .windowPoint = {40, 160}});
    EXPECT_THAT(runAndGetFailure({step}), ::testing::HasSubstr("couldn't find the element"));
    std::vector<platform::SynthEvent> wheels;
    for (auto& e : posted())
        if (e.event.type == SynthType::scrollWheel) wheels.push_back(e.event);
    // One row below the last shown, and the margin; again each time, as nothing here scrolls.
    ASSERT_EQ(wheels.size(), 20u);
    EXPECT_EQ(wheels[0].wheel1, -20 - 50);
    EXPECT_TRUE(pressed().empty());
}

TEST_F(SystemClickTest, aWindowOnASecondScreenIsResizedOnThatScreen) {
    desk.screens().setScreens({{{{0, 0}, {1920, 1080}}, {{0, 25}, {1920, 1055}}},
                               {{{1920, 0}, {1920, 1080}}, {{1920, 0}, {1920, 1080}}}});
    auto window = notes().addWindow("Doc", {{2820, 100}, {600, 400}});
    auto content = window.group({{2820, 100}, {600, 400}});
    auto step = click({.strategy = ClickTargetStrategy::windowRelative(),
                       .window = recorded(window, {{0, 0}, {1200, 800}}),
                       .windowPoint = {50, 60},
                       .corner = Corner::topLeft});
    auto macro = makeMacro({step});
    macro->shouldResizeWindowsBeforeActions = true;
    runner.run(macro, false, 1, false);
    loop().advance(5s);
    EXPECT_EQ(desk.accessibility().peek(window, "AXFrame"), platform::AXValue(Rect{{2280, 100}, {1200, 800}}));
    ASSERT_EQ(notes().clicks().size(), 2u);
    EXPECT_EQ(notes().clicks().front().location, (Point{2330, 160}));
    (void)content;
}

TEST_F(SystemClickTest, ourOwnWindowIsMovedAsideAndComesBackWhenTheClickFails) {
    auto own = desk.installApp({.bundleId = std::string(platform::defaultBundleIdentifier), .name = "Quillory", .running = true});
    auto ownWindow = own.addWindow("Quillory", {{0, 0}, {600, 400}});
    auto window = notes().addWindow("Doc", {{0, 0}, {800, 600}});
    desk.setFrontmost("com.example.notes");
    auto step = click({.strategy = ClickTargetStrategy::screenRelative(), .screenPoint = {100, 100},
                       .corner = Corner::topLeft, .didActivateApp = true});
    // The target window goes away between the point and the click.
    std::optional<platform::AXValue> ownFrameWhenAlerted;
    bool sawMovedAside = false;
    window.fail("AXFrame", platform::AXError::invalidUIElement);
    EXPECT_THAT(runAndGetFailure({step}), ::testing::HasSubstr("the window is no longer open."));
    for (auto& write : desk.accessibility().writes())
        if (write.element == ownWindow.element() && write.name == "AXPosition" &&
            write.value == platform::AXValue(Point{100000, 100000}))
            sawMovedAside = true;
    ownFrameWhenAlerted = desk.accessibility().peek(ownWindow, "AXFrame");
    EXPECT_TRUE(sawMovedAside);
    EXPECT_EQ(ownFrameWhenAlerted, platform::AXValue(Rect{{0, 0}, {600, 400}}));
    EXPECT_GE(ownActivations, 1);
}

TEST_F(SystemClickTest, aListClickRunsItsNestedStepsAfterEachKeptItemWithValidIndexPaths) {
    auto window = notes().addWindow("Doc", {{0, 0}, {800, 600}});
    auto list = window.child("AXList", {{0, 0}, {300, 600}});
    std::vector<sim::SimElement> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(list.child("AXRow", {{0, 20.0 * i}, {300, 20}})
                           .staticText("Item " + std::to_string(i + 1), {{0, 20.0 * i}, {300, 20}}));
    list.set("AXRows", *desk.accessibility().peek(list, "AXChildren"));
    auto step = click({.target = target("AXValue", "Item 1", AccessibilityRole::staticText,
                                        ListAncestorRoleType::role(AccessibilityRole::list)),
                       .window = recorded(window, {{0, 0}, {800, 600}}),
                       .windowPoint = {50, 10}});
    step->setNestedActions(ActionList{typed("a"), typed("b")});
    step->setNumPrefixItemsToSkip(1);
    step->setNumSuffixItemsToSkip(1);
    auto macro = makeMacro({key(KeyboardKey::tab), step});
    std::vector<std::vector<std::size_t>> paths;
    auto sub = runner.currentActionIndexPath.publisher().subscribe([&](const auto& path) { paths.push_back(path); });
    runner.run(macro, false, 1, false);
    loop().advance(30s);
    EXPECT_TRUE(alerts.shown().empty()) << alerts.shown().front().spec.informativeText;
    EXPECT_THAT(pressed(), ElementsAre(rows[1].element(), rows[2].element(), rows[3].element()));
    EXPECT_EQ(notes().typedText(), "ababab");
    for (auto& path : paths) {
        if (!path.empty()) {
            EXPECT_NE(macro->actionAtIndexPath(path), nullptr) << path.size();
        }
    }
    EXPECT_NE(std::find(paths.begin(), paths.end(), std::vector<std::size_t>{1, 1}), paths.end());
}

} // namespace
} // namespace quillory::testing

namespace quillory::testing {
namespace {

TEST_F(SystemClickTest, cornerAnchoringHoldsBelow400PointsAndFollowsTheCornerWhenTheWindowGrows) {
    auto window = notes().addWindow("Doc", {{0, 0}, {900, 600}});
    auto a = window.button("A", {{870, 570}, {20, 20}});
    const AccessibilityWindow then{std::string("Doc"), std::nullopt, {{0, 0}, {800, 600}}, 1};
    auto& tree = desk.accessibility();
    // 20 pt left of the old right edge and 20 up from the bottom: 20 pt left of the new right edge.
    EXPECT_EQ(cornerAnchoredElement(tree, Corner::bottomRight, then, {780, 580}, {{0, 0}, {900, 600}}, {a}), a.element());
    // 399 and 400 points from the bottom-right corner (800, 600).
    auto b = window.button("B", {{395, 590}, {20, 20}});
    EXPECT_EQ(cornerAnchoredElement(tree, Corner::bottomRight, then, {401, 600}, {{0, 0}, {800, 600}}, {b}), b.element());
    EXPECT_EQ(cornerAnchoredElement(tree, Corner::bottomRight, then, {400, 600}, {{0, 0}, {800, 600}}, {b}), std::nullopt);
    // Two elements under the mapped point anchor neither.
    auto c = window.button("C", {{395, 590}, {20, 20}});
    EXPECT_EQ(cornerAnchoredElement(tree, Corner::bottomRight, then, {401, 600}, {{0, 0}, {800, 600}}, {b, c}), std::nullopt);
}

TEST_F(SystemClickTest, anAbortDuringWindowRetriesEndsTheRunSilently) {
    // Notes runs without windows: each lookup fails with "there are no open windows.".
    auto step = click({.target = target("AXTitle", "OK", AccessibilityRole::button),
                       .window = AccessibilityWindow{std::string("Doc"), std::nullopt, {{0, 0}, {800, 600}}, 7}});
    runner.run(makeMacro({step}), false, 1, false);
    loop().advance(200ms);
    ASSERT_TRUE(runner.isRunning);
    runner.abort();
    loop().advance(10s);
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_TRUE(crashes.messages().empty());
    EXPECT_FALSE(runner.isRunning);
    EXPECT_EQ(runner.macro, nullptr);
}

TEST_F(SystemClickTest, aFailureOfAnAbortedRunIsTheAbort) {
    runner.run(makeMacro({wait(60'000)}), false, 1, false);
    loop().advance(1s);
    runner.abort();
    runner.handleRunError(unresolvable("there are no open windows."), false);
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_TRUE(crashes.messages().empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SystemClickTest, aWindowLookupIsTriedTwiceOrEightTimesAfterAnActivation) {
    // Notes runs without windows, so every lookup fails.
    auto step = click({.target = target("AXTitle", "OK", AccessibilityRole::button),
                       .window = AccessibilityWindow{std::string("Doc"), std::nullopt, {{0, 0}, {800, 600}}, 7}});
    for (auto [follows, failsAt] : {std::pair{false, 500}, std::pair{true, 3500}}) {
        auto window = runner.findStepWindowWithRetries(step, follows);
        loop().advance(std::chrono::milliseconds(failsAt - 1));
        EXPECT_TRUE(window.isPending()) << follows;
        loop().advance(1ms);
        ASSERT_TRUE(window.isRejected()) << follows;
        EXPECT_EQ(window.failure()->as<UnresolvableError>()->message, "there are no open windows.");
    }
}

} // namespace
} // namespace quillory::testing
