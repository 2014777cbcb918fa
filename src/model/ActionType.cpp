#include "model/ActionType.h"

#include "model/EnumNames.h"

namespace quillory {
namespace {

constexpr std::array<std::string_view, actionTypeCount> rawNames{
    "systemKeystroke",   "typedText",          "systemClick",          "browserClick",     "browserKeystroke",
    "browserTypedText",  "browserMenuItemClick", "menuBarItemSelect",  "dockItemClick",    "menuItemClick",
    "activateApp",       "waitForPageLoads",   "newTabNavigation",     "manualWait",       "cyborgWait",
    "executeAppleScript", "paste",             "executeQuilloryMacro", "executeAppleShortcut", "insertDate",
};

constexpr std::array<std::string_view, actionTypeCount> classNames{
    "SystemKeystrokeAction",   "TypedTextAction",           "SystemClickAction",          "BrowserClickAction",
    "BrowserKeystrokeAction",  "BrowserTypedTextAction",    "BrowserMenuItemClickAction", "MenuBarItemSelectAction",
    "DockItemClickAction",     "MenuItemClickAction",       "ActivateAppAction",          "WaitForPageLoadsAction",
    "NewTabNavigationAction",  "ManualWaitAction",          "CyborgWaitAction",           "ExecuteAppleScriptAction",
    "PasteAction",             "ExecuteQuilloryMacroAction", "ExecuteAppleShortcutAction", "InsertDateAction",
};

} // namespace

const std::array<ActionType, actionTypeCount>& allActionTypes() {
    static constexpr auto all = allCases<ActionType, actionTypeCount>();
    return all;
}

std::string_view rawValue(ActionType type) { return enumName(rawNames, type); }

std::optional<ActionType> actionTypeFromRawValue(std::string_view raw) { return enumFromName<ActionType>(rawNames, raw); }

std::string_view className(ActionType type) { return enumName(classNames, type); }

} // namespace quillory
