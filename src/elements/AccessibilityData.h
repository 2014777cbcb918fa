#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/Geometry.h"
#include "core/Json.h"
#include "elements/AccessibilityRole.h"
#include "elements/AccessibilityWindow.h"
#include "elements/ElementClickTarget.h"
#include "elements/ListAncestorRoleType.h"
#include "elements/TopLevelMenuBarItemHandle.h"
#include "model/AccessibilityApp.h"
#include "model/ExtensionSupportedBrowser.h"

namespace quillory {

// A click on a top-level menu-bar item, or on an item of the menu that hangs from one.
struct MenuBarItemAccessibilityData {
    AccessibilityRole role = AccessibilityRole::menuBarItem;  // menuItem for an item of its menu
    AccessibilityApp app;
    TopLevelMenuBarItemHandle topLevelMenuBarItemHandle;
    std::vector<std::string> menuItemPath;  // outermost first; empty for the top-level item itself
};

// A click on an item of a menu that hangs from no menu bar, such as a pop-up button's.
struct MenuItemAccessibilityData {
    AccessibilityRole role = AccessibilityRole::menuItem;
    AccessibilityApp app;
    std::optional<ElementClickTarget> parentClickTarget;  // the pop-up button that opened the menu
    std::vector<std::string> menuItemPath;
};

// A click on a choice in the pop-up of a web page's selection control.
struct BrowserSelectMenuItemAccessibilityData {
    AccessibilityRole role = AccessibilityRole::menuItem;
    AccessibilityApp app;
    ExtensionSupportedBrowser browser = ExtensionSupportedBrowser::chrome;
    std::vector<std::string> menuItemPath;
};

// A click in the Dock.
struct DockItemAccessibilityData {
    AccessibilityRole role = AccessibilityRole::dockItem;  // image for an image inside a Dock item
    AccessibilityApp app;
    std::string dockItemName;
    std::optional<std::string> subItemName;
    std::optional<std::string> appBundleIdentifier;  // what an application's Dock item launches
};

// A click on an element that one of its attributes identifies.
struct AttributeIdentifiedAccessibilityData {
    AccessibilityRole role = AccessibilityRole::generic;
    AccessibilityWindow window;
    AccessibilityApp app;
    std::string attribute;
    std::string value;
    std::optional<Size> elementSize;
    std::optional<std::string> placeholderValue;
    std::optional<std::vector<std::string>> siblingValues;
    std::optional<AccessibilityRole> identifyingAncestorRole;
    ListAncestorRoleType listAncestorRoleType;

    json::Object toJson() const;
    static json::Result<AttributeIdentifiedAccessibilityData> fromJson(const json::Value& v);
};

// What a system event touched.
struct AccessibilityDataType {
    struct MenuBarItem {
        std::optional<MenuBarItemAccessibilityData> data;
    };
    struct MenuItem {
        std::optional<MenuItemAccessibilityData> data;  // none for an item that opens a submenu
    };
    struct BrowserSelectMenuItem {
        BrowserSelectMenuItemAccessibilityData data;
    };
    struct DockItem {
        std::optional<DockItemAccessibilityData> data;
    };
    struct AttributeIdentified {
        AttributeIdentifiedAccessibilityData data;
    };
    struct Generic {
        std::optional<AccessibilityApp> app;
    };

    std::variant<MenuBarItem, MenuItem, BrowserSelectMenuItem, DockItem, AttributeIdentified, Generic> kind =
        Generic{};

    static AccessibilityDataType generic(std::optional<AccessibilityApp> app) { return {Generic{std::move(app)}}; }

    template <class Case> const Case* as() const { return std::get_if<Case>(&kind); }

    // The application the described element belongs to.
    std::optional<AccessibilityApp> app() const;

    // The text form for event logs; an "AXValue" text is redacted.
    std::string description() const;
};

} // namespace quillory
