#include "input/AXUIElement.h"

#include "input/testing/AXTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace axtest::names;

using axtest::runningApp;

class AXUIElementTest : public ::testing::Test {
protected:
    SimDesktop desk;
    sim::SimApp notes = desk.installApp(runningApp("com.example.notes", "Notes"));
    sim::SimElement window = notes.addWindow("Doc", {{100, 100}, {800, 600}});
    platform::AccessibilityTree& tree = desk.accessibility();
};

TEST_F(AXUIElementTest, roleIsGenericWhenUnreadableOrUnlisted) {
    struct Case {
        const char* what;
        std::function<void(sim::SimElement&)> arrange;
        AccessibilityRole expected;
    } cases[] = {
        {"listed", [](sim::SimElement&) {}, AccessibilityRole::button},
        {"unlisted text", [](sim::SimElement& e) { e.set("AXRole", std::string("AXSlider")); }, AccessibilityRole::generic},
        {"not a text", [](sim::SimElement& e) { e.set("AXRole", std::int64_t{3}); }, AccessibilityRole::generic},
        {"unreadable", [](sim::SimElement& e) { e.fail("AXRole", AXError::cannotComplete); }, AccessibilityRole::generic},
    };
    for (auto& c : cases) {
        auto element = window.child("AXButton");
        c.arrange(element);
        EXPECT_EQ(ax::role(tree, element), c.expected) << c.what;
    }
}

TEST_F(AXUIElementTest, childrenPreferNavigationOrderEvenWhenEmpty) {
    auto group = window.child("AXGroup");
    auto a = group.child("AXButton");
    EXPECT_EQ(ax::children(tree, group), std::vector<AXElement>{a});
    group.set("AXChildrenInNavigationOrder", std::vector<AXElement>{});
    EXPECT_EQ(ax::children(tree, group), std::vector<AXElement>{});
    group.set("AXChildrenInNavigationOrder", std::string("not a list"));
    EXPECT_EQ(ax::children(tree, group), std::vector<AXElement>{a});
    group.fail("AXChildren", AXError::cannotComplete);
    EXPECT_EQ(ax::children(tree, group), std::nullopt);
}

TEST_F(AXUIElementTest, rowsNeverFallBackToPlainChildren) {
    auto table = window.child("AXTable");
    auto row = table.child("AXRow");
    EXPECT_EQ(ax::rows(tree, table), std::nullopt);
    table.set("AXChildrenInNavigationOrder", std::vector<AXElement>{row});
    EXPECT_EQ(ax::rows(tree, table), std::vector<AXElement>{row});
    table.set("AXRows", std::vector<AXElement>{});
    EXPECT_EQ(ax::rows(tree, table), std::vector<AXElement>{});
}

TEST_F(AXUIElementTest, wrappedValuesOfAnotherKindGiveZeroNotAbsent) {
    auto button = window.button("OK", {{10, 20}, {30, 40}});
    EXPECT_EQ(ax::rectAttribute(tree, button, "AXFrame"), (Rect{{10, 20}, {30, 40}}));
    button.set("AXFrame", Point{5, 5});
    EXPECT_EQ(ax::rectAttribute(tree, button, "AXFrame"), Rect{});
    button.set("AXSpot", Rect{{1, 2}, {3, 4}});
    EXPECT_EQ(ax::pointAttribute(tree, button, "AXSpot"), Point{});
    EXPECT_EQ(ax::rectAttribute(tree, button, "AXMissing"), std::nullopt);
    button.fail("AXFrame", AXError::cannotComplete);
    EXPECT_EQ(ax::rectAttribute(tree, button, "AXFrame"), std::nullopt);
    // A text attribute that holds no text is absent, an empty one is a value.
    button.set("AXTitle", std::string());
    EXPECT_EQ(ax::stringAttribute(tree, button, "AXTitle"), "");
    button.set("AXTitle", true);
    EXPECT_EQ(ax::stringAttribute(tree, button, "AXTitle"), std::nullopt);
    EXPECT_EQ(ax::boolAttribute(tree, button, "AXTitle"), true);
}

TEST_F(AXUIElementTest, windowsLeaveOutUnknownSubroles) {
    auto second = notes.addWindow("Palette", {{0, 0}, {100, 100}});
    second.set("AXSubrole", std::string("AXUnknown"));
    EXPECT_EQ(ax::windows(tree, notes.element()), std::vector<AXElement>{window});
    window.fail("AXSubrole", AXError::cannotComplete);
    EXPECT_EQ(ax::windows(tree, notes.element()), std::vector<AXElement>{window});
    desk.accessibility().clearFailure(window, "AXSubrole");
    window.set("AXSubrole", std::string("AXUnknown"));
    EXPECT_EQ(ax::windows(tree, notes.element()), std::vector<AXElement>{});
}

TEST_F(AXUIElementTest, onlyAnApplicationHasAFocusedWindow) {
    EXPECT_EQ(ax::focusedWindow(tree, notes.element()), window.element());
    EXPECT_EQ(ax::focusedWindow(tree, window), std::nullopt);
    EXPECT_EQ(desk.accessibility().readCount(window, "AXFocusedWindow"), 0);
}

TEST_F(AXUIElementTest, appOfAnElementFollowsItsProcess) {
    auto& workspace = desk.workspace();
    EXPECT_EQ(ax::app(tree, workspace, window)->localizedName, "Notes");
    auto pane = desk.installApp(runningApp("com.apple.preference.displays.remoteservice", "Displays"));
    auto paneWindow = pane.addWindow("Displays", {{0, 0}, {400, 300}});
    EXPECT_EQ(ax::app(tree, workspace, paneWindow), AccessibilityApp::systemPreferences());
    EXPECT_EQ(ax::app(tree, workspace, paneWindow)->localizedName, AccessibilityApp::systemPreferences().localizedName);
    auto nameless = desk.installApp(runningApp("com.example.nameless", ""));
    EXPECT_EQ(ax::app(tree, workspace, nameless.addWindow("x", {})), std::nullopt);
    EXPECT_EQ(ax::app(tree, workspace, tree.application(4242)), std::nullopt);
    EXPECT_EQ(NSWorkspace::runningApplication(workspace, 4242), std::nullopt);
}

TEST_F(AXUIElementTest, identifyingAttributeIsTheFirstNonEmptyText) {
    struct Case {
        std::vector<std::pair<const char*, platform::AXValue>> values;
        std::optional<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {{{"AXTitle", std::string()}, {"AXHelp", std::string("Saves")}}, std::pair{std::string("AXHelp"), std::string("Saves")}},
        {{{"AXValue", std::int64_t{3}}, {"AXRoleDescription", std::string("button")}},
         std::pair{std::string("AXRoleDescription"), std::string("button")}},
        {{{"AXTitle", std::string("Save")}, {"AXHelp", std::string("Saves")}}, std::pair{std::string("AXTitle"), std::string("Save")}},
        {{{"AXTitle", std::string()}, {"AXValue", std::string()}}, std::nullopt},
    };
    for (auto& c : cases) {
        auto element = window.child("AXButton");
        for (auto& [name, value] : c.values) element.set(name, value);
        EXPECT_EQ(ax::identifyingAttribute(tree, element), c.expected);
    }
}

TEST_F(AXUIElementTest, setFrameWritesSizePositionSize) {
    ax::setFrame(tree, window, {{10, 20}, {300, 200}});
    auto writes = desk.accessibility().writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].name, "AXSize");
    EXPECT_EQ(writes[1].name, "AXPosition");
    EXPECT_EQ(writes[2].name, "AXSize");
    EXPECT_EQ(ax::rectAttribute(tree, window, "AXFrame"), (Rect{{10, 20}, {300, 200}}));
    EXPECT_EQ(ax::actionNames(tree, window), std::vector<std::string>{"AXRaise"});
    EXPECT_EQ(ax::actionNames(tree, AXElement(999999)), std::vector<std::string>{});
}

} // namespace
} // namespace quillory
