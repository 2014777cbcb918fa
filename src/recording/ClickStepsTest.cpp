#include "actions/BrowserClickAction.h"
#include "actions/BrowserMenuItemClickAction.h"
#include "actions/DockItemClickAction.h"
#include "actions/MenuBarItemSelectAction.h"
#include "actions/MenuItemClickAction.h"
#include "actions/SystemClickAction.h"
#include "input/ClickSystemEvent.h"
#include "recording/EventReducer.h"
#include "recording/testing/ReductionTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace reductiontest;

struct ClickSteps : ::testing::Test, StageServices {
    template <class Kind> const Kind& only(const EventList& events) {
        output = run(events).output;
        EXPECT_EQ(output.size(), 1u);
        return dynamic_cast<const Kind&>(*output.at(0));
    }
    ActionList output;
};

std::shared_ptr<ClickSystemEvent> screenClick(AccessibilityDataType data, std::chrono::microseconds t = 0ms,
                                              std::int64_t count = 1, std::uint32_t button = 0) {
    auto c = click(1, t, std::move(data), notesApp, 1, count);
    c->buttonNumber = button;
    c->windowLocation = {10, 20};
    c->absoluteLocation = {110, 220};
    return c;
}

AccessibilityDataType menuBar(std::vector<std::string> path) {
    MenuBarItemAccessibilityData data;
    data.app = notesApp;
    data.menuItemPath = std::move(path);
    return {AccessibilityDataType::MenuBarItem{std::move(data)}};
}

AccessibilityDataType dockItem(std::string name, std::optional<std::string> subItem = std::nullopt) {
    DockItemAccessibilityData data;
    data.dockItemName = std::move(name);
    data.subItemName = std::move(subItem);
    data.appBundleIdentifier = "com.example.mail";
    return {AccessibilityDataType::DockItem{std::move(data)}};
}

TEST_F(ClickSteps, menuBarChoicesTargetToggleWordsOnlyInTheirLastItem) {
    struct Case {
        std::vector<std::string> path;
        MenuItemClickTargetStrategy strategy;
    };
    for (const auto& c : std::vector<Case>{{{"Controls", "Turn Off Wi-Fi"}, MenuItemClickTargetStrategy::toggleableWordSuffix},
                                           {{"Mute", "Open"}, MenuItemClickTargetStrategy::exactMatch},
                                           {{}, MenuItemClickTargetStrategy::exactMatch}}) {
        const auto& step = only<MenuBarItemSelectAction>({screenClick(menuBar(c.path))});
        EXPECT_EQ(step.clickTargetStrategy(), c.strategy);
        EXPECT_EQ(step.menuItemPath(), c.path);
    }
    // Menu-bar, menu and Dock clicks without their record give nothing.
    EXPECT_TRUE(run({screenClick({AccessibilityDataType::MenuBarItem{}}),
                     screenClick({AccessibilityDataType::MenuItem{}}), screenClick({AccessibilityDataType::DockItem{}})})
                    .output.empty());
}

TEST_F(ClickSteps, aDockMenuPickCompletesTheDockClickBeforeIt) {
    auto context = run({paste("x", 0ms), screenClick(dockItem("Mail"), 300ms), screenClick(dockItem("Mail", "New Window"), 1300ms)});
    ASSERT_EQ(context.output.size(), 2u);
    const auto& dock = dynamic_cast<const DockItemClickAction&>(*context.output[1]);
    EXPECT_EQ(dock.dockItemPath(), (std::vector<std::string>{"Mail", "New Window"}));
    EXPECT_EQ(dock.waitTime(), 300u);
    EXPECT_EQ(dock.appBundleIdentifier(), "com.example.mail");
    EXPECT_EQ(dock.previouslySelectedApp()->bundleIdentifier, "com.apple.dock");
    // Without a Dock step before it the pick keeps only the item's name.
    EXPECT_EQ(only<DockItemClickAction>({screenClick(dockItem("Mail", "New Window"))}).dockItemPath(),
              std::vector<std::string>{"Mail"});
}

TEST_F(ClickSteps, identifiedElementsGetTheirTargetAndStrategy) {
    struct Case {
        const char* name;
        AccessibilityApp app;
        AccessibilityRole role;
        std::string attribute, value;
        bool hasTarget;
        std::string_view strategy;
    };
    const std::vector<Case> cases{
        {"button", notesApp, AccessibilityRole::button, "AXTitle", "Save", true, "element"},
        {"toggle button", notesApp, AccessibilityRole::button, "AXTitle", "Mute", true, "toggleableWordElement"},
        {"text area beginning with a toggle word", notesApp, AccessibilityRole::textArea, "AXValue", "Mute all", true,
         "element"},
        {"blank value in Chrome", chromeApp, AccessibilityRole::textField, "AXValue", " \n ", false, "windowRelative"},
        {"value in Chrome", chromeApp, AccessibilityRole::textField, "AXValue", " a ", true, "element"},
        {"blank value elsewhere", notesApp, AccessibilityRole::textField, "AXValue", "  ", true, "element"},
    };
    for (const auto& c : cases) {
        auto e = screenClick(identified(c.app, c.role, c.attribute, c.value), 0ms, 2);
        e->offsetLocation = {3, 4};
        const auto& step = only<SystemClickAction>({e});
        EXPECT_EQ(step.clickTargetStrategy().caseName(), c.strategy) << c.name;
        ASSERT_EQ(step.elementClickTarget().has_value(), c.hasTarget) << c.name;
        if (c.hasTarget) {
            EXPECT_EQ(step.elementClickTarget()->attributeIdentifier.value, c.value) << c.name;
            EXPECT_EQ(step.elementClickTarget()->offsetLocation, (Point{3, 4})) << c.name;
        }
        EXPECT_EQ(step.clickNumberState(), 2) << c.name;
        EXPECT_EQ(step.app()->bundleIdentifier, c.app.bundleIdentifier) << c.name;
        EXPECT_EQ(step.screenRelativeCoordinate(), (Point{110, 220})) << c.name;
    }
}

TEST_F(ClickSteps, genericClicksMenusAndPageDropDowns) {
    const auto& generic = only<SystemClickAction>({screenClick(AccessibilityDataType::generic(chromeApp))});
    EXPECT_TRUE(generic.clickTargetStrategy().is<ClickTargetStrategy::WindowRelative>());
    EXPECT_EQ(generic.app()->bundleIdentifier, notesApp.bundleIdentifier);

    MenuItemAccessibilityData menu;
    menu.app = notesApp;
    menu.menuItemPath = {"Copy"};
    const auto& item = only<MenuItemClickAction>({screenClick({AccessibilityDataType::MenuItem{menu}}, 0ms, 2, 1)});
    EXPECT_EQ(item.buttonNumber(), 1u);
    EXPECT_EQ(item.clickNumberState(), 2);
    EXPECT_TRUE(item.heldModifiers().empty());

    BrowserSelectMenuItemAccessibilityData select;
    select.browser = ExtensionSupportedBrowser::firefox;
    select.menuItemPath = {"Size", "Large"};
    const auto& pick =
        only<BrowserMenuItemClickAction>({screenClick({AccessibilityDataType::BrowserSelectMenuItem{select}})});
    EXPECT_EQ(pick.originatingBrowser(), ExtensionSupportedBrowser::firefox);
    EXPECT_EQ(pick.menuItemPath(), select.menuItemPath);
    EXPECT_FALSE(pick.previouslySelectedApp().has_value());
}

template <class Record>
std::shared_ptr<Record> pageClick(std::chrono::microseconds t, std::string eventID, std::string browserName = "chrome") {
    auto e = browserRecord<Record>(t);
    e->eventID = std::move(eventID);
    e->browserName = std::move(browserName);
    e->browserTabInfo.id = 4;
    e->browserTabInfo.url = *boost::urls::parse_uri_reference("https://shop.example/");
    e->nodeName = "BUTTON";
    e->clickNumberState = 1;
    return e;
}

TEST_F(ClickSteps, pageClicksChooseTheirStrategyFromTheLabelOrText) {
    struct Case {
        const char* name;
        std::optional<std::string> label;
        std::string text;
        bool identifying;
        std::string_view strategy;
    };
    const std::vector<Case> cases{
        {"label Mute", "Mute", "", false, "toggleableWordElement"},
        {"label Mute with an identifying type", "Mute", "", true, "element"},
        {"plain label", "Save", "Mute", false, "element"},
        {"text Turn on without a label", std::nullopt, "Turn on", false, "toggleableWordElement"},
    };
    for (const auto& c : cases) {
        auto e = pageClick<BrowserClickStructuralNodeEvent>(0ms, "c");
        e->ariaLabel = c.label;
        e->textContent = c.text;
        if (c.identifying) {
            e->identifyingNodeTypeString = "inputIdentifiedByLabel";
            e->identifyingNodeHandle = BrowserElementHandle::make({.nodeName = "LABEL"});
        }
        const auto& step = only<BrowserClickAction>({e});
        EXPECT_EQ(step.browserClickTargetStrategy().caseName(), c.strategy) << c.name;
        EXPECT_EQ(step.handle()->identifyingNodeType().has_value(), c.identifying) << c.name;
    }
}

TEST_F(ClickSteps, pageClicksKeepTheirKindsFieldsListAndTriggeringStep) {
    auto input = pageClick<BrowserClickInputNodeEvent>(0ms, "first", "firefox");
    input->placeholder = "Email";
    input->type = "email";
    input->value = "pw";
    input->name = "mail";
    input->pageAreaPortion = 0.25;
    auto anchor = pageClick<BrowserClickAnchorNodeEvent>(100ms, "second", "safari");
    anchor->href = "/next";
    anchor->nodeAdditionTriggeringEventID = "first";
    anchor->listAncestorNodeName = "UL";
    anchor->listAncestorNodeAdditionTriggeringEventID = "unknown";
    anchor->listAncestorIndexPathToElement = std::vector<std::int64_t>{2};
    auto plain = pageClick<BrowserClickStructuralNodeEvent>(200ms, "third");
    auto context = run({navigation<BrowserNavigationCommittedEvent>("https://shop.example/", 4, 0ms), input, anchor,
                        plain});
    ASSERT_EQ(context.output.size(), 4u);
    EXPECT_EQ(context.output[0]->actionType(), ActionType::waitForPageLoads);
    const auto& first = dynamic_cast<const BrowserClickAction&>(*context.output[1]);
    const auto& second = dynamic_cast<const BrowserClickAction&>(*context.output[2]);
    const auto& third = dynamic_cast<const BrowserClickAction&>(*context.output[3]);
    EXPECT_EQ(first.originatingBrowser(), ExtensionSupportedBrowser::firefox);
    EXPECT_EQ(first.handle()->placeholder(), "Email");
    EXPECT_EQ(first.handle()->type(), "email");
    EXPECT_FALSE(first.handle()->value() || first.handle()->name() || first.handle()->href());
    EXPECT_EQ(first.handle()->pageAreaPortion(), 0.25);
    EXPECT_EQ(first.listAncestorHandle(), nullptr);

    EXPECT_EQ(second.originatingBrowser(), ExtensionSupportedBrowser::chrome);
    EXPECT_EQ(second.handle()->href(), "/next");
    EXPECT_FALSE(second.handle()->placeholder());
    EXPECT_EQ(second.handle()->nodeAdditionTriggeringActionID(), first.id());
    ASSERT_NE(second.listAncestorHandle(), nullptr);
    EXPECT_EQ(second.listAncestorHandle()->nodeName(), "UL");
    EXPECT_EQ(second.listAncestorHandle()->textContent(), "");
    EXPECT_TRUE(second.listAncestorHandle()->uniqueClasses().empty());
    EXPECT_FALSE(second.listAncestorHandle()->nodeAdditionTriggeringActionID());

    EXPECT_FALSE(third.handle()->href() || third.handle()->placeholder() || third.handle()->type());
    EXPECT_EQ(third.handle()->pageAreaPortion(), 0);
    EXPECT_EQ(context.stepIDs.at("third"), third.id());
}

TEST_F(ClickSteps, anUnknownListAncestorTypeGivesNoStep) {
    auto e = pageClick<BrowserClickStructuralNodeEvent>(0ms, "c");
    e->listAncestorNodeName = "UL";
    e->listAncestorIdentifyingNodeTypeString = "cousin";
    e->listAncestorIdentifyingNodeHandle = BrowserElementHandle::make({.nodeName = "LI"});
    EXPECT_TRUE(run({e}).output.empty());
    EXPECT_EQ(log.count("Unrecognized identifying node type: cousin"), 1u);
}

} // namespace
} // namespace quillory
