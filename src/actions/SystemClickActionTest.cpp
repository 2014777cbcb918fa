#include "actions/SystemClickAction.h"

#include "actions/testing/ClickActionTesting.h"
#include "actions/MenuItemClickAction.h"
#include "core/ManualRunLoop.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillory {
namespace {

using testing::clickRegistry;
using testing::keysOf;
using testing::roundTripped;

ElementClickTarget target(std::string value, AccessibilityRole role = AccessibilityRole::button,
                          std::string attribute = "AXTitle") {
    ElementClickTarget t;
    t.attributeIdentifier = {std::move(attribute), std::move(value)};
    t.accessibilityRole = role;
    return t;
}

NeighboringElement neighbor(Edge edge, ElementClickTarget t, Point windowPoint = {7, 9}) {
    return NeighboringElement{edge, std::move(t), windowPoint, {1, 2}};
}

AccessibilityWindow window(double width, double height) {
    return AccessibilityWindow{"Inbox", std::nullopt, Rect{{100, 50}, {width, height}}, 42};
}

struct ClickSpec {
    ClickTargetStrategy strategy = ClickTargetStrategy::element();
    std::optional<ElementClickTarget> target;
    std::optional<AccessibilityWindow> window;
    Point windowPoint{10, 20};
    Point screenPoint{110, 70};
    std::int64_t clicks = 1;
    std::uint32_t button = 0;
    ModifierSet modifiers;
    std::vector<NeighboringElement> neighbors;
    std::optional<std::vector<std::string>> siblings;
};

std::shared_ptr<SystemClickAction> click(ClickSpec s) {
    return std::make_shared<SystemClickAction>(1, s.clicks, s.button, std::move(s.strategy), std::move(s.target),
                                               std::move(s.neighbors), std::move(s.modifiers), s.screenPoint,
                                               s.windowPoint, AccessibilityApp{"Mail", "com.apple.mail"},
                                               std::move(s.window), true, 250, std::move(s.siblings));
}

// --- Stored form ----------------------------------------------------------------------------------

TEST(SystemClickActionTest, writesAllKeysInOrderWithNullForAbsentOptionals) {
    auto bare = std::make_shared<SystemClickAction>(1, 1, 0, ClickTargetStrategy::windowRelative(), std::nullopt,
                                                    std::vector<NeighboringElement>{}, ModifierSet{}, Point{1, 2},
                                                    Point{3, 4}, std::nullopt, std::nullopt, false, 0, std::nullopt);
    const json::Object stored = bare->toJson();
    EXPECT_EQ(keysOf(stored),
              (std::vector<std::string>{"id", "eventType", "clickNumberState", "buttonNumber", "activeModifiers",
                                        "heldModifiers", "clickTargetStrategy", "elementClickTarget",
                                        "neighboringElements", "screenRelativeCoordinate", "windowRelativeCoordinate",
                                        "relativeCoordinateBaseCorner", "window", "app",
                                        "shouldAutomaticallyLaunchApp", "didActivateApp", "waitTime", "siblingValues",
                                        "nestedActions", "numPrefixItemsToSkip", "numSuffixItemsToSkip"}));
    for (const char* key : {"elementClickTarget", "window", "app", "siblingValues", "nestedActions"})
        EXPECT_TRUE(stored.at(key).is_null()) << key;
    EXPECT_EQ(stored.at("neighboringElements"), json::Value(json::Array()));
}

TEST(SystemClickActionTest, roundTripKeepsEveryStoredFieldButNotThePreviouslySelectedApp) {
    auto step = click({.strategy = ClickTargetStrategy::neighborRelative(neighbor(Edge::leading, target("Name"))),
                       .target = target("OK"),
                       .window = window(1000, 800),
                       .windowPoint = {950, 780},
                       .modifiers = {Modifier::command, Modifier::shift},
                       .neighbors = {neighbor(Edge::leading, target("Name"))},
                       .siblings = std::vector<std::string>{"a", "b"}});
    step->setHeldModifiers({Modifier::alt});
    step->setShouldAutomaticallyLaunchApp(true);
    step->setPreviouslySelectedApp(AccessibilityApp{"Notes", "com.apple.Notes"});
    step->setNestedActions(ActionList{std::make_shared<MenuItemClickAction>(
        std::vector<std::string>{"Share"}, 1, 1, ModifierSet{}, 0, AccessibilityApp{"Mail", "com.apple.mail"})});
    step->setNumPrefixItemsToSkip(1);
    step->setNumSuffixItemsToSkip(2);

    auto read = std::dynamic_pointer_cast<SystemClickAction>(roundTripped(step));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toJson(), step->toJson());
    EXPECT_EQ(read->id(), step->id());
    EXPECT_EQ(read->relativeCoordinateBaseCorner(), Corner::bottomRight);
    EXPECT_EQ(read->windowRelativeCoordinate(), (Point{50, 20}));
    ASSERT_TRUE(read->nestedActions());
    ASSERT_EQ(read->nestedActions()->size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MenuItemClickAction>(read->nestedActions()->front()));
    EXPECT_FALSE(read->previouslySelectedApp());
    EXPECT_TRUE(read->shouldAutomaticallyLaunchApp());
}

TEST(SystemClickActionTest, anEmptyNestedListStaysEmptyRatherThanNone) {
    auto step = click({});
    step->setNestedActions(ActionList{});
    auto read = std::dynamic_pointer_cast<SystemClickAction>(roundTripped(step));
    ASSERT_TRUE(read && read->nestedActions());
    EXPECT_TRUE(read->nestedActions()->empty());
}

using ReadCase = testing::ReadCase<SystemClickAction>;

class SystemClickActionReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SystemClickActionReadTest, readsOrRejects) {
    auto step = click({.target = target("OK"), .window = window(300, 200), .neighbors = {neighbor(Edge::top, target("A"))},
                       .siblings = std::vector<std::string>{"x"}});
    step->setNestedActions(ActionList{});
    json::Object stored = step->toJson();
    testing::expectRead(std::move(stored), GetParam(),
                        [](const json::Object& o) { return SystemClickAction::fromJson(o, clickRegistry()); });
}

const auto isWindowRelative = [](const SystemClickAction& s) {
    EXPECT_TRUE(s.clickTargetStrategy().is<ClickTargetStrategy::WindowRelative>());
    EXPECT_FALSE(s.elementClickTarget());
};

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemClickActionReadTest,
    ::testing::Values(
        ReadCase{"elementWithoutTargetFallsBackToThePoint",
                 [](json::Object& o) { o["elementClickTarget"] = nullptr; }, true, isWindowRelative},
        ReadCase{"bareToggleWordNameWithoutTargetFallsBack",
                 [](json::Object& o) {
                     o["elementClickTarget"] = nullptr;
                     o["clickTargetStrategy"] = "toggleableWordElement";
                 },
                 true, isWindowRelative},
        ReadCase{"malformedTargetIsNoTargetAndFallsBack",
                 [](json::Object& o) { o["elementClickTarget"] = json::Object{{"accessibilityRole", 3}}; }, true,
                 isWindowRelative},
        ReadCase{"screenRelativeWithoutTargetStays",
                 [](json::Object& o) {
                     o["elementClickTarget"] = nullptr;
                     o["clickTargetStrategy"] = json::Object{{"strategy", "screenRelative"}};
                 },
                 true,
                 [](const SystemClickAction& s) {
                     EXPECT_TRUE(s.clickTargetStrategy().is<ClickTargetStrategy::ScreenRelative>());
                 }},
        ReadCase{"missingWindowIsNoWindow", [](json::Object& o) { o.erase("window"); }, true,
                 [](const SystemClickAction& s) {
                     EXPECT_FALSE(s.window());
                     EXPECT_FALSE(s.offsetFromBaseCorner());
                 }},
        ReadCase{"damagedNeighboursAreAnEmptyList",
                 [](json::Object& o) { o["neighboringElements"] = json::Array{json::Object{{"edge", 9}}}; }, true,
                 [](const SystemClickAction& s) { EXPECT_TRUE(s.neighboringElements().empty()); }},
        ReadCase{"nullSiblingsAndNestedAreNone",
                 [](json::Object& o) {
                     o["siblingValues"] = nullptr;
                     o["nestedActions"] = nullptr;
                 },
                 true,
                 [](const SystemClickAction& s) {
                     EXPECT_FALSE(s.siblingValues());
                     EXPECT_FALSE(s.nestedActions());
                 }},
        ReadCase{"largestEventTypeAndButton",
                 [](json::Object& o) {
                     o["eventType"] = 4294967295u;
                     o["buttonNumber"] = 4294967295u;
                 },
                 true, [](const SystemClickAction& s) { EXPECT_EQ(s.buttonNumber(), 4294967295u); }},
        ReadCase{"missingSiblingValues", [](json::Object& o) { o.erase("siblingValues"); }, false},
        ReadCase{"missingNestedActions", [](json::Object& o) { o.erase("nestedActions"); }, false},
        ReadCase{"missingLaunchFlag", [](json::Object& o) { o.erase("shouldAutomaticallyLaunchApp"); }, false},
        ReadCase{"missingDidActivateApp", [](json::Object& o) { o.erase("didActivateApp"); }, false},
        ReadCase{"missingHeldModifiers", [](json::Object& o) { o.erase("heldModifiers"); }, false},
        ReadCase{"capitalisedCorner", [](json::Object& o) { o["relativeCoordinateBaseCorner"] = "BottomLeft"; }, false},
        ReadCase{"unknownModifier", [](json::Object& o) { o["activeModifiers"] = json::Array{"hyper"}; }, false},
        ReadCase{"unknownStrategy", [](json::Object& o) { o["clickTargetStrategy"] = "nearby"; }, false},
        ReadCase{"eventTypePast32Bits", [](json::Object& o) { o["eventType"] = 4294967296ull; }, false},
        ReadCase{"fractionalWaitTime", [](json::Object& o) { o["waitTime"] = 2.5; }, false},
        ReadCase{"unknownNestedStep",
                 [](json::Object& o) {
                     o["nestedActions"] = json::Array{json::Object{{"actionType", "teleport"}, {"action", json::Object{}}}};
                 },
                 false}),
    testing::caseName<ReadCase>);

// --- Base corner ----------------------------------------------------------------------------------

struct CornerCase {
    Size window;
    Point click;
    Corner corner;
    Point stored;
};

class SystemClickActionCornerTest : public ::testing::TestWithParam<CornerCase> {};

TEST_P(SystemClickActionCornerTest, choosesTheNearestCornerWithinTheLimitAndConvertsBack) {
    const CornerCase& c = GetParam();
    auto step = click({.window = window(c.window.width, c.window.height), .windowPoint = c.click});
    EXPECT_EQ(step->relativeCoordinateBaseCorner(), c.corner);
    EXPECT_EQ(step->windowRelativeCoordinate(), c.stored);
    EXPECT_EQ(step->offsetFromBaseCorner(), std::optional<Point>(c.click));
}

INSTANTIATE_TEST_SUITE_P(Table, SystemClickActionCornerTest,
                         ::testing::Values(CornerCase{{1000, 800}, {100, 50}, Corner::topLeft, {100, 50}},
                                           CornerCase{{1000, 800}, {950, 780}, Corner::bottomRight, {50, 20}},
                                           CornerCase{{1000, 800}, {960, 30}, Corner::topRight, {40, 30}},
                                           CornerCase{{1000, 800}, {30, 700}, Corner::bottomLeft, {30, 100}},
                                           // all four tie, and so do pairs: the earlier corner wins
                                           CornerCase{{300, 200}, {150, 100}, Corner::topLeft, {150, 100}},
                                           CornerCase{{400, 300}, {200, 50}, Corner::topLeft, {200, 50}},
                                           // exactly 400.0 is not closer than the limit
                                           CornerCase{{1000, 1000}, {600, 0}, Corner::topLeft, {600, 0}},
                                           CornerCase{{1000, 1000}, {601, 0}, Corner::topRight, {399, 0}},
                                           CornerCase{{2000, 1500}, {1000, 750}, Corner::topLeft, {1000, 750}}));

TEST(SystemClickActionTest, withoutAWindowThePointStaysFromTheTopLeftAndHasNoOffset) {
    auto step = click({.windowPoint = {950, 780}});
    EXPECT_EQ(step->relativeCoordinateBaseCorner(), Corner::topLeft);
    EXPECT_EQ(step->windowRelativeCoordinate(), (Point{950, 780}));
    EXPECT_FALSE(step->offsetFromBaseCorner());
}

TEST(SystemClickActionTest, aPointThatIsNoNumberKeepsTheTopLeftCorner) {
    auto step = click({.window = window(100, 100), .windowPoint = {std::nan(""), 5}});
    EXPECT_EQ(step->relativeCoordinateBaseCorner(), Corner::topLeft);
    EXPECT_TRUE(std::isnan(step->windowRelativeCoordinate().x));
}

TEST(SystemClickActionTest, aNeighbourStrategyOffsetIsTheNeighboursRecordedPoint) {
    auto step = click({.strategy = ClickTargetStrategy::neighborRelative(neighbor(Edge::top, target("A"), {5, 6})),
                       .window = window(1000, 800),
                       .windowPoint = {950, 780}});
    EXPECT_EQ(step->offsetFromBaseCorner(), std::optional<Point>(Point{5, 6}));
}

// --- Copy -----------------------------------------------------------------------------------------

TEST(SystemClickActionTest, copyKeepsTheStoredCornerAndDropsWhatTheDesignatedConstructorResets) {
    auto step = click({.target = target("OK"), .window = window(1000, 800), .windowPoint = {950, 780}});
    step->setHeldModifiers({Modifier::shift});
    step->setShouldAutomaticallyLaunchApp(true);
    step->setPreviouslySelectedApp(AccessibilityApp{"Notes", "com.apple.Notes"});
    step->setNestedActions(ActionList{click({})});
    step->setNumPrefixItemsToSkip(1);
    step->setNumSuffixItemsToSkip(1);

    auto copied = std::dynamic_pointer_cast<SystemClickAction>(step->copy());
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->id(), step->id());
    // (50, 20) taken as a top-left point would have stayed top-left.
    EXPECT_EQ(copied->relativeCoordinateBaseCorner(), Corner::bottomRight);
    EXPECT_EQ(copied->windowRelativeCoordinate(), (Point{50, 20}));
    EXPECT_EQ(copied->offsetFromBaseCorner(), step->offsetFromBaseCorner());
    EXPECT_EQ(copied->previouslySelectedApp(), step->previouslySelectedApp());
    EXPECT_FALSE(copied->shouldAutomaticallyLaunchApp());
    EXPECT_TRUE(copied->heldModifiers().empty());
    EXPECT_FALSE(copied->nestedActions());
    EXPECT_EQ(copied->numPrefixItemsToSkip(), 0);
    EXPECT_EQ(copied->numSuffixItemsToSkip(), 0);
    EXPECT_EQ(copied->waitTime(), step->waitTime());
    EXPECT_EQ(copied->app(), step->app());
    EXPECT_EQ(copied->title(), step->title());
}

// --- Titles ---------------------------------------------------------------------------------------

struct TitleCase {
    const char* name;
    ClickSpec spec;
    std::string title;
};

class SystemClickActionTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(SystemClickActionTitleTest, namesTheClickAndItsTarget) { EXPECT_EQ(click(GetParam().spec)->title(), GetParam().title); }

const std::string fortyNine = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvw";

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemClickActionTitleTest,
    ::testing::Values(
        TitleCase{"singleClickOnAnElement", {.target = target("OK")}, "Click OK"},
        TitleCase{"doubleCommandRightClickOnTheScreen",
                  {.strategy = ClickTargetStrategy::screenRelative(),
                   .screenPoint = {12.7, 30.2},
                   .clicks = 2,
                   .button = 1,
                   .modifiers = {Modifier::command}},
                  "Double Super+right click at (12, 30) relative to the screen"},
        TitleCase{"elementStrategyWithoutTarget", {}, "Click"},
        TitleCase{"trimmedWithLineFeedsMarked", {.target = target("  Line one\nLine two \n")},
                  "Click Line one\u23CELine two"},
        TitleCase{"fortyNineCharactersWhole", {.target = target(fortyNine)}, "Click " + fortyNine},
        TitleCase{"fiftyCharactersClipped", {.target = target(fortyNine + "x")}, "Click " + fortyNine + "\u2026"},
        TitleCase{"windowPointShownAsStoredDistances",
                  {.strategy = ClickTargetStrategy::windowRelative(), .window = window(1000, 800), .windowPoint = {950, 780}},
                  "Click at (50, 20) relative to the frontmost window"},
        TitleCase{"toggleWordBothWords",
                  {.strategy = ClickTargetStrategy::toggleableWordElement(), .target = target("Mute all")},
                  "Click Mute/Unmute all"},
        TitleCase{"toggleWordStrategyOnATitleWithoutOne",
                  {.strategy = ClickTargetStrategy::toggleableWordElement(), .target = target("Send")}, "Click"},
        TitleCase{"neighbourOfAStaticText",
                  {.strategy = ClickTargetStrategy::neighborRelative(
                       neighbor(Edge::top, target("Name", AccessibilityRole::textField))),
                   .target = target("Hello", AccessibilityRole::staticText)},
                  "Click  the text below the \"Name\" text field"},
        TitleCase{"neighbourOfAButton",
                  {.strategy = ClickTargetStrategy::neighborRelative(
                       neighbor(Edge::top, target("Subject", AccessibilityRole::staticText))),
                   .target = target("Send", AccessibilityRole::checkBox)},
                  "Click  the button below \"Subject\""},
        TitleCase{"neighbourOfAnImage",
                  {.strategy = ClickTargetStrategy::neighborRelative(
                       neighbor(Edge::trailing, target("Name", AccessibilityRole::textField))),
                   .target = target("Logo", AccessibilityRole::image)},
                  "Click left of the \"Name\" text field"},
        TitleCase{"neighbourWithoutOwnTarget",
                  {.strategy = ClickTargetStrategy::neighborRelative(
                       neighbor(Edge::bottom, target("Save", AccessibilityRole::button)))},
                  "Click above the \"Save\" button"}),
    testing::caseName<TitleCase>);

// --- Debug text -----------------------------------------------------------------------------------

TEST(SystemClickActionTest, debugTextListsTheFieldsAndHidesFormValues) {
    auto step = click({.target = target("hunter2", AccessibilityRole::textField, "AXValue"),
                       .windowPoint = {100, 250.5},
                       .screenPoint = {512, 384},
                       .modifiers = {Modifier::command}});
    EXPECT_EQ(step->description(),
              "<SystemClickAction \n\t type=leftMouseDown \n\t clickNumber=1 \n\t buttonNumber=left"
              " \n\t clickTargetStrategy=element"
              " \n\t elementClickTarget=ElementClickTarget(role: AXTextField, attribute: AXValue, value: <redacted:7>)"
              " \n\t screenRelativeCoordinate=(512.0, 384.0) \n\t windowRelativeCoordinate=(100.0, 250.5)"
              " \n\t waitTime=250 \n\t siblings=0 \n\t activeModifiers=\u2318 \n\t heldModifiers=>");
    auto listed = click({.siblings = std::vector<std::string>{"a", "b", "c"}});
    EXPECT_NE(listed->description().find(" \n\t siblings=3 "), std::string::npos);
    EXPECT_NE(listed->description().find("elementClickTarget=nil"), std::string::npos);
}

// --- Candidates -----------------------------------------------------------------------------------

TEST(SystemClickActionTest, candidateIdentifiersFollowTheStrategy) {
    const auto values = [](const std::vector<AttributeIdentifier>& ids) {
        std::vector<std::string> out;
        for (const auto& id : ids) out.push_back(id.attribute + "=" + id.value);
        return out;
    };
    using V = std::vector<std::string>;
    const auto own = target("Mute all");
    const auto side = neighbor(Edge::top, target("Volume", AccessibilityRole::staticText, "AXDescription"));
    EXPECT_EQ(values(click({.strategy = ClickTargetStrategy::windowRelative(), .target = own})->candidateAttributeIdentifiers()), V{});
    EXPECT_EQ(values(click({.strategy = ClickTargetStrategy::screenRelative(), .target = own})->candidateAttributeIdentifiers()), V{});
    EXPECT_EQ(values(click({.target = own})->candidateAttributeIdentifiers()), V{"AXTitle=Mute all"});
    EXPECT_EQ(values(click({})->candidateAttributeIdentifiers()), V{});
    EXPECT_EQ(values(click({.strategy = ClickTargetStrategy::toggleableWordElement()})->candidateAttributeIdentifiers()), V{});
    EXPECT_EQ(values(click({.strategy = ClickTargetStrategy::toggleableWordElement(), .target = own})->candidateAttributeIdentifiers()),
              (V{"AXTitle=Mute all", "AXTitle=Unmute all"}));
    EXPECT_EQ(values(click({.strategy = ClickTargetStrategy::neighborRelative(side), .target = own})->candidateAttributeIdentifiers()),
              V{"AXDescription=Volume"});
}

// --- Strategy change ------------------------------------------------------------------------------

using quillory::testing::CountingSaver;

class SystemClickActionStrategyChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        macro = Macro::make(MacroContext{loop, saver, undo}, "Mail", ActionList{step}, 1);
        announcements = macro->objectWillChange.subscribe([this] { ++macroChanges; });
    }
    // One menu choice per main-loop turn, as the editor delivers them.
    void choose(ClickTargetStrategy strategy) {
        loop.post([this, strategy] { step->setClickTargetStrategy(strategy, context); });
        loop.runUntilIdle();
    }

    ManualRunLoop loop;
    UndoManager undo{loop};
    CountingSaver saver;
    std::shared_ptr<SystemClickAction> step =
        click({.target = target("OK"), .window = window(1000, 800), .windowPoint = {950, 780}});
    std::shared_ptr<Macro> macro;
    ClickTargetEditContext context{undo, saver, [this] { return macro; }};
    Subscription announcements;
    int macroChanges = 0;
};

TEST_F(SystemClickActionStrategyChangeTest, undoAndRedoRestoreTheStrategyAndSave) {
    int stepChanges = 0;
    auto watch = step->objectWillChange.subscribe([&] { ++stepChanges; });
    choose(ClickTargetStrategy::windowRelative());
    EXPECT_TRUE(step->clickTargetStrategy().is<ClickTargetStrategy::WindowRelative>());
    EXPECT_EQ(undo.undoActionName(), "Change Click Target");
    EXPECT_EQ(saver.saves, 1);
    EXPECT_EQ(stepChanges, 1);

    undo.undo();
    EXPECT_TRUE(step->clickTargetStrategy().is<ClickTargetStrategy::Element>());
    EXPECT_EQ(saver.saves, 3);  // the reverse change saves, then the handler saves again
    EXPECT_EQ(macroChanges, 1);
    EXPECT_EQ(undo.redoActionName(), "Change Click Target");

    undo.redo();
    EXPECT_TRUE(step->clickTargetStrategy().is<ClickTargetStrategy::WindowRelative>());
    EXPECT_EQ(saver.saves, 5);
    EXPECT_EQ(macroChanges, 2);
    // The strategy is the only thing that changes.
    EXPECT_EQ(step->relativeCoordinateBaseCorner(), Corner::bottomRight);
    EXPECT_EQ(step->windowRelativeCoordinate(), (Point{50, 20}));
    EXPECT_TRUE(step->elementClickTarget());
}

TEST_F(SystemClickActionStrategyChangeTest, separateChoicesAreSeparateStepsAndCloseAnOpenEditorGroup) {
    loop.post([this] {
        macro->registerNameChangeUndo();
        macro->name = "Renamed";
    });
    loop.runUntilIdle();
    ASSERT_TRUE(undo.lastUndoCoalescingKey());

    choose(ClickTargetStrategy::screenRelative());
    choose(ClickTargetStrategy::element());  // equal to nothing new is still its own step
    choose(ClickTargetStrategy::element());
    EXPECT_FALSE(undo.lastUndoCoalescingKey());

    undo.undo();
    undo.undo();
    EXPECT_TRUE(step->clickTargetStrategy().is<ClickTargetStrategy::ScreenRelative>());
    EXPECT_EQ(macro->name.get(), "Renamed");
    undo.undo();
    EXPECT_TRUE(step->clickTargetStrategy().is<ClickTargetStrategy::Element>());
    EXPECT_EQ(macro->name.get(), "Renamed");
    undo.undo();
    EXPECT_EQ(macro->name.get(), "Mail");
}

TEST_F(SystemClickActionStrategyChangeTest, anUndoOfAStepThatIsGoneDoesNothing) {
    choose(ClickTargetStrategy::windowRelative());
    macro->actions = ActionList{};
    step.reset();
    const int saves = saver.saves;
    undo.undo();
    EXPECT_EQ(saver.saves, saves);
}

} // namespace
} // namespace quillory
