#include "input/AccessibilityDataTypeBuilder.h"

#include "input/AXUIElementSearch.h"
#include "input/WindowIdentification.h"
#include "model/Action.h"

#include <algorithm>
#include <unordered_set>

namespace quillory {

namespace ax = AXUIElement;
using platform::AXElement;

bool isIdentifiableRole(AccessibilityRole role) {
    switch (role) {
    case AccessibilityRole::button:
    case AccessibilityRole::menuButton:
    case AccessibilityRole::checkBox:
    case AccessibilityRole::radioButton:
    case AccessibilityRole::popUpButton:
    case AccessibilityRole::textField:
    case AccessibilityRole::textArea:
    case AccessibilityRole::staticText: return true;
    default: return false;
    }
}

namespace {

// Where the walk up the menus stops: the element that owns the menu.
bool isMenuOwnerRole(AccessibilityRole role) {
    return role == AccessibilityRole::menuBarItem || role == AccessibilityRole::popUpButton || role == AccessibilityRole::group ||
           role == AccessibilityRole::menuBar;
}

ListAncestorRoleType listAncestorRoleType(platform::AccessibilityTree& tree, const AXElement& element) {
    if (auto r = ax::listAncestor(tree, element)) return ListAncestorRoleType::role(*r);
    return ListAncestorRoleType::none();
}

TopLevelMenuBarItemHandle topLevelHandle(platform::AccessibilityTree& tree, const AXElement& item) {
    TopLevelMenuBarItemHandle handle;
    if (auto title = ax::stringAttribute(tree, item, "AXTitle"))
        handle.attributeIdentifier = AttributeIdentifier{"AXTitle", *title};
    else if (auto description = ax::stringAttribute(tree, item, "AXDescription"))
        handle.attributeIdentifier = AttributeIdentifier{"AXDescription", *description};
    handle.isExtra = ax::stringAttribute(tree, item, "AXSubrole") == "AXMenuExtra";
    return handle;
}

constexpr std::string_view chromeBundleIdentifier = "com.google.Chrome";
constexpr std::string_view firefoxBundleIdentifier = "org.mozilla.firefox";

} // namespace

AccessibilityDataTypeBuilder::AccessibilityDataTypeBuilder(platform::AccessibilityTree& tree, platform::Workspace& workspace,
                                                           const platform::WindowList& windowList,
                                                           const AccessibilityAppWorkspace& apps)
    : tree_(tree), workspace_(workspace), windowList_(windowList), apps_(apps) {}

AccessibilityDataType AccessibilityDataTypeBuilder::fallBack() const { return AccessibilityDataType::generic(apps_.frontmost()); }

AccessibilityDataType AccessibilityDataTypeBuilder::init(const AXElement& element) const {
    const AccessibilityRole role = ax::role(tree_, element);
    if (role == AccessibilityRole::menuItem) return menuItemData(element);
    if (role == AccessibilityRole::menuBarItem) return menuBarItemData(element);
    if (ax::ancestor(tree_, element, AccessibilityRole::dockItem)) return dockItemData(element);
    if (ax::isListCellRole(role)) {
        const AXElement content = ax::listItemContent(tree_, element);
        if (isIdentifiableRole(ax::role(tree_, content)) || ax::identifyingAttribute(tree_, content))
            return attributeIdentifiedData(content);
        return fallBack();
    }
    if (isIdentifiableRole(role)) return attributeIdentifiedData(element);
    if (auto app = ax::app(tree_, workspace_, element)) return AccessibilityDataType::generic(std::move(app));
    return fallBack();
}

AccessibilityDataType AccessibilityDataTypeBuilder::menuBarItemData(const AXElement& element) const {
    if (ax::role(tree_, element) != AccessibilityRole::menuBarItem) return fallBack();
    auto app = ax::app(tree_, workspace_, element);
    if (!app) return fallBack();
    return {AccessibilityDataType::MenuBarItem{
        MenuBarItemAccessibilityData{AccessibilityRole::menuBarItem, std::move(*app), topLevelHandle(tree_, element), {}}}};
}

AccessibilityDataType AccessibilityDataTypeBuilder::menuItemData(const AXElement& element) const {
    if (auto kids = ax::children(tree_, element); kids && !kids->empty()) return {AccessibilityDataType::MenuItem{}};

    std::vector<std::string> titles;
    std::unordered_set<AXElement> seen;
    AXElement current = element;
    AXElement owner;
    while (!owner) {
        // A menu chain that loops or runs on is outside data we can describe.
        if (seen.size() >= platform::maximumTreeWalkSteps || !seen.insert(current).second) return fallBack();
        if (isMenuOwnerRole(ax::role(tree_, current))) {
            owner = current;
            break;
        }
        auto title = ax::stringAttribute(tree_, current, "AXTitle");
        if (!title) {
            owner = current;
            break;
        }
        titles.push_back(std::move(*title));
        auto menu = ax::parent(tree_, current);
        if (!menu || ax::role(tree_, *menu) != AccessibilityRole::menu) return fallBack();
        auto above = ax::parent(tree_, *menu);
        if (!above) {
            owner = *menu;
            break;
        }
        const AccessibilityRole aboveRole = ax::role(tree_, *above);
        if (aboveRole == AccessibilityRole::menuItem || isMenuOwnerRole(aboveRole))
            current = *above;
        else
            owner = *menu;
    }
    std::reverse(titles.begin(), titles.end());

    auto app = ax::app(tree_, workspace_, owner);
    switch (ax::role(tree_, owner)) {
    case AccessibilityRole::menuBar:
        if (!app) return fallBack();
        return {AccessibilityDataType::MenuBarItem{
            MenuBarItemAccessibilityData{AccessibilityRole::menuItem, std::move(*app), {std::nullopt, true}, std::move(titles)}}};
    case AccessibilityRole::menuBarItem:
        if (!app) return fallBack();
        return {AccessibilityDataType::MenuBarItem{MenuBarItemAccessibilityData{
            AccessibilityRole::menuItem, std::move(*app), topLevelHandle(tree_, owner), std::move(titles)}}};
    case AccessibilityRole::menu:
        if (!app) return fallBack();
        return {AccessibilityDataType::MenuItem{
            MenuItemAccessibilityData{AccessibilityRole::menuItem, std::move(*app), std::nullopt, std::move(titles)}}};
    case AccessibilityRole::popUpButton: {
        auto identifier = ax::identifyingAttribute(tree_, owner);
        if (!identifier || !app) return fallBack();
        ElementClickTarget target;
        target.attributeIdentifier = {identifier->first, identifier->second};
        target.accessibilityRole = AccessibilityRole::popUpButton;
        if (auto frame = ax::rectAttribute(tree_, owner, "AXFrame")) target.elementSize = frame->size;
        target.listAncestorRoleType = listAncestorRoleType(tree_, owner);
        return {AccessibilityDataType::MenuItem{
            MenuItemAccessibilityData{AccessibilityRole::menuItem, std::move(*app), std::move(target), std::move(titles)}}};
    }
    case AccessibilityRole::group: {
        if (!app) return fallBack();
        auto title = ax::stringAttribute(tree_, owner, "AXTitle");
        std::optional<ExtensionSupportedBrowser> browser;
        if (app->bundleIdentifier == chromeBundleIdentifier && title && title->find(" - Google Chrome ") != std::string::npos)
            browser = ExtensionSupportedBrowser::chrome;
        else if (app->bundleIdentifier == firefoxBundleIdentifier && title)
            browser = ExtensionSupportedBrowser::firefox;
        if (browser)
            return {AccessibilityDataType::BrowserSelectMenuItem{BrowserSelectMenuItemAccessibilityData{
                AccessibilityRole::menuItem, std::move(*app), *browser, std::move(titles)}}};
        return {AccessibilityDataType::MenuItem{
            MenuItemAccessibilityData{AccessibilityRole::menuItem, std::move(*app), std::nullopt, std::move(titles)}}};
    }
    default: return fallBack();
    }
}

AccessibilityDataType AccessibilityDataTypeBuilder::dockItemData(const AXElement& element) const {
    const AccessibilityRole role = ax::role(tree_, element);
    if (role == AccessibilityRole::image) {
        auto item = ax::ancestor(tree_, element, AccessibilityRole::dockItem);
        auto name = item ? ax::stringAttribute(tree_, *item, "AXTitle") : std::nullopt;
        // Without the item's name nothing could find it again.
        if (!name) return {AccessibilityDataType::DockItem{}};
        return {AccessibilityDataType::DockItem{DockItemAccessibilityData{
            AccessibilityRole::image, dockApplication(), std::move(*name), ax::stringAttribute(tree_, element, "AXDescription"), std::nullopt}}};
    }
    if (role == AccessibilityRole::dockItem) {
        auto name = ax::stringAttribute(tree_, element, "AXTitle");
        if (!name) return {AccessibilityDataType::DockItem{}};
        std::optional<std::string> appBundleIdentifier;
        if (ax::stringAttribute(tree_, element, "AXRoleDescription") == "application dock item")
            if (auto url = tree_.attribute(element, "AXURL"))
                if (auto* address = std::get_if<platform::Url>(&*url))
                    appBundleIdentifier = apps_.bundleIdentifier(platform::Path(std::string(address->path())));
        return {AccessibilityDataType::DockItem{
            DockItemAccessibilityData{AccessibilityRole::dockItem, dockApplication(), std::move(*name), std::nullopt, std::move(appBundleIdentifier)}}};
    }
    return {AccessibilityDataType::DockItem{}};
}

AccessibilityDataType AccessibilityDataTypeBuilder::attributeIdentifiedData(const AXElement& element) const {
    auto window = ax::accessibilityWindow(tree_, windowList_, element);
    if (!window) return fallBack();
    auto identifier = ax::identifyingAttribute(tree_, element);
    if (!identifier) return fallBack();
    auto app = ax::app(tree_, workspace_, element);
    if (!app) return fallBack();
    const AccessibilityRole role = ax::role(tree_, element);
    // A group in Chrome is not a target of its own.
    if (role == AccessibilityRole::group && app->bundleIdentifier == chromeBundleIdentifier) return fallBack();

    AttributeIdentifiedAccessibilityData data;
    data.role = role;
    data.window = std::move(*window);
    data.app = std::move(*app);
    data.attribute = std::move(identifier->first);
    data.value = std::move(identifier->second);
    data.listAncestorRoleType = listAncestorRoleType(tree_, element);
    if (auto frame = ax::rectAttribute(tree_, element, "AXFrame")) data.elementSize = frame->size;
    data.placeholderValue = ax::stringAttribute(tree_, element, "AXPlaceholderValue");
    data.siblingValues = std::vector<std::string>{};
    if (ax::ancestor(tree_, element, AccessibilityRole::toolbar)) data.identifyingAncestorRole = AccessibilityRole::toolbar;
    return {AccessibilityDataType::AttributeIdentified{std::move(data)}};
}

} // namespace quillory
