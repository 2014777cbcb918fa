// Stage 10 for clicks: in web pages through the extension, and on the screen by what Accessibility found.

#include "actions/BrowserClickAction.h"
#include "actions/BrowserMenuItemClickAction.h"
#include "actions/DockItemClickAction.h"
#include "actions/MenuBarItemSelectAction.h"
#include "actions/MenuItemClickAction.h"
#include "actions/SystemClickAction.h"
#include "browser/BrowserClickEvents.h"
#include "core/Text.h"
#include "elements/ToggleableWordPair.h"
#include "input/ClickSystemEvent.h"
#include "input/SystemEvent.h"
#include "recording/EventReducer.h"

namespace quillory::EventReducer {

namespace {

std::optional<BrowserElementHandlePtr> clickHandle(const BrowserClickEvent& event, ActionFromEventContext& context) {
    auto identifying = identifyingNodeType(event.identifyingNodeTypeString, event.identifyingNodeHandle,
                                           context.services);
    if (!identifying) return std::nullopt;
    BrowserElementHandle::Fields f{
        .nodeName = event.nodeName,
        .textContent = event.textContent,
        .userVisibleTextContent = event.userVisibleTextContent,
        .placeholder = std::nullopt,
        .type = std::nullopt,
        .href = std::nullopt,
        .value = std::nullopt,
        .name = std::nullopt,
        .ariaLabel = event.ariaLabel,
        .identifyingNodeType = std::move(*identifying),
        .parentStructure = event.parentStructure,
        .grandparentStructure = event.grandparentStructure,
        .nodeAdditionTriggeringActionID = context.stepID(event.nodeAdditionTriggeringEventID),
        .pageAreaPortion = event.pageAreaPortion.value_or(0),
        .uniqueRole = event.uniqueRole,
        .uniqueClasses = event.uniqueClasses,
    };
    if (const auto* input = eventAs<BrowserClickInputNodeEvent>(&event)) {
        f.placeholder = input->placeholder;
        f.type = input->type;
    } else if (const auto* anchor = eventAs<BrowserClickAnchorNodeEvent>(&event)) {
        f.href = anchor->href;
    }
    return BrowserElementHandle::make(std::move(f));
}

// None inside no list; a null handle inside a list, after one log line, when its identifying type is unknown.
std::optional<BrowserElementHandlePtr> listAncestorHandle(const BrowserClickEvent& event,
                                                          ActionFromEventContext& context) {
    if (!event.listAncestorNodeName) return BrowserElementHandlePtr();
    auto identifying = identifyingNodeType(event.listAncestorIdentifyingNodeTypeString,
                                           event.listAncestorIdentifyingNodeHandle, context.services);
    if (!identifying) return std::nullopt;
    return BrowserElementHandle::make({
        .nodeName = *event.listAncestorNodeName,
        .textContent = "",
        .identifyingNodeType = std::move(*identifying),
        .parentStructure = event.listAncestorParentStructure,
        .grandparentStructure = event.listAncestorGrandparentStructure,
        .nodeAdditionTriggeringActionID = context.stepID(event.listAncestorNodeAdditionTriggeringEventID),
        .pageAreaPortion = 0,
        .uniqueClasses = {},
    });
}

BrowserClickTargetStrategy recordedStrategy(const BrowserElementHandle& handle) {
    if (handle.identifyingNodeType()) return BrowserClickTargetStrategy::element();
    const std::string& label = handle.ariaLabel() ? *handle.ariaLabel() : handle.textContent();
    return toggleableWordPair(label) ? BrowserClickTargetStrategy::toggleableWordElement()
                                     : BrowserClickTargetStrategy::element();
}

bool isBlank(std::string_view text) {
    return text::trimmed(text).empty();
}

void appendMenuBarStep(const MenuBarItemAccessibilityData& record, const ClickSystemEvent& event, std::uint64_t wait,
                       ActionFromEventContext& context) {
    auto step = std::make_shared<MenuBarItemSelectAction>(record.topLevelMenuBarItemHandle, record.menuItemPath,
                                                          MenuItemClickTargetStrategy::exactMatch,
                                                          event.activeModifiers, wait, record.app,
                                                          context.services.ownBundleIdentifier);
    if (!record.menuItemPath.empty() && toggleableWordPair(record.menuItemPath.back()))
        step->setClickTargetStrategy(MenuItemClickTargetStrategy::toggleableWordSuffix);
    context.output.push_back(std::move(step));
}

void appendDockStep(const DockItemAccessibilityData& record, std::uint64_t wait, ActionFromEventContext& context) {
    auto step = std::make_shared<DockItemClickAction>();
    step->setAppBundleIdentifier(record.appBundleIdentifier);
    auto* last = context.output.empty() ? nullptr : dynamic_cast<DockItemClickAction*>(context.output.back().get());
    if (record.subItemName && last) {
        // A pick in the item's menu completes the click that opened it.
        auto path = last->dockItemPath();
        path.push_back(*record.subItemName);
        step->setDockItemPath(std::move(path));
        step->setWaitTime(last->waitTime());
        context.output.back() = std::move(step);
        return;
    }
    step->setDockItemPath({record.dockItemName});
    step->setWaitTime(wait);
    context.output.push_back(std::move(step));
}

void appendElementClick(const AttributeIdentifiedAccessibilityData& record, const ClickSystemEvent& event,
                        std::uint64_t wait, ActionFromEventContext& context) {
    std::optional<ElementClickTarget> target;
    ClickTargetStrategy strategy = ClickTargetStrategy::windowRelative();
    // Chrome reports an empty field's value as blank, which would match every empty field.
    if (!(record.app.bundleIdentifier == "com.google.Chrome" && record.attribute == "AXValue" && isBlank(record.value))) {
        target = ElementClickTarget{
            .attributeIdentifier = {record.attribute, record.value},
            .accessibilityRole = record.role,
            .elementSize = record.elementSize,
            .ancestorRole = record.identifyingAncestorRole,
            .listAncestorRoleType = record.listAncestorRoleType,
            .offsetLocation = event.offsetLocation,
            .placeholderValue = record.placeholderValue,
        };
        const bool toggles = rawValue(record.role) != "AXTextArea" && toggleableWordPair(record.value);
        strategy = toggles ? ClickTargetStrategy::toggleableWordElement() : ClickTargetStrategy::element();
    }
    context.output.push_back(std::make_shared<SystemClickAction>(
        event.eventType, event.clickNumberState, event.buttonNumber, std::move(strategy), std::move(target),
        event.neighboringElements, event.activeModifiers, event.absoluteLocation, event.windowLocation, record.app,
        record.window, event.didActivateApp, wait, record.siblingValues));
}

} // namespace

void browserClickAction(const BrowserClickEvent& event, std::uint64_t wait, ActionFromEventContext& context) {
    const auto browser = event.supportedBrowser();
    context.appendPageLoadWait(event.browserTabInfo.id, browser == ExtensionSupportedBrowser::firefox, wait);
    auto handle = clickHandle(event, context);
    if (!handle) return;
    auto listAncestor = listAncestorHandle(event, context);
    if (!listAncestor) return;
    auto strategy = recordedStrategy(**handle);
    auto step = std::make_shared<BrowserClickAction>(
        browser, event.browserTabInfo.url, event.browserTabInfo.favIconUrl, std::move(*handle), event.buttonNumber,
        event.clickNumberState, event.activeModifiers, wait, event.offsetLocation, std::move(*listAncestor),
        event.listAncestorIndexPathToElement, event.pageRelativeLocation, event.windowRelativeLocation,
        event.windowSize, event.screenRelativeLocation, event.siblingValues, std::move(strategy),
        event.neighboringElements);
    context.stepIDs[event.eventID] = step->id();
    context.output.push_back(std::move(step));
}

void systemClickAction(const ClickSystemEvent& event, std::uint64_t wait, ActionFromEventContext& context) {
    const AccessibilityDataType& data = event.accessibilityData;
    if (const auto* menuBar = data.as<AccessibilityDataType::MenuBarItem>()) {
        if (menuBar->data) appendMenuBarStep(*menuBar->data, event, wait, context);
    } else if (const auto* menu = data.as<AccessibilityDataType::MenuItem>()) {
        if (menu->data)
            context.output.push_back(std::make_shared<MenuItemClickAction>(
                menu->data->menuItemPath, event.buttonNumber, event.clickNumberState, event.activeModifiers, wait,
                menu->data->app));
    } else if (const auto* select = data.as<AccessibilityDataType::BrowserSelectMenuItem>()) {
        auto step = std::make_shared<BrowserMenuItemClickAction>();
        step->setOriginatingBrowser(select->data.browser);
        step->setMenuItemPath(select->data.menuItemPath);
        step->setWaitTime(wait);
        context.output.push_back(std::move(step));
    } else if (const auto* dock = data.as<AccessibilityDataType::DockItem>()) {
        if (dock->data) appendDockStep(*dock->data, wait, context);
    } else if (const auto* identified = data.as<AccessibilityDataType::AttributeIdentified>()) {
        appendElementClick(identified->data, event, wait, context);
    } else {
        context.output.push_back(std::make_shared<SystemClickAction>(
            event.eventType, event.clickNumberState, event.buttonNumber, ClickTargetStrategy::windowRelative(),
            std::nullopt, event.neighboringElements, event.activeModifiers, event.absoluteLocation,
            event.windowLocation, event.app, event.window, event.didActivateApp, wait, std::nullopt));
    }
}

} // namespace quillory::EventReducer
