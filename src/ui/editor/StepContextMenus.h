#pragma once

#include "core/LocaleSettings.h"
#include "core/Uuid.h"
#include "model/AccessibilityApp.h"
#include "model/Action.h"
#include "model/ExtensionSupportedBrowser.h"
#include "model/NewActionType.h"
#include "model/StepFactory.h"
#include "platform/DateDetector.h"
#include "platform/Menus.h"

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quillory {

class Macro;

// What an item of a step's "Options" menu does.
struct ContextMenuItemTask {
    struct AddAction {
        NewActionType type;
        NewActionPosition position;
    };
    struct Delete {};
    struct ConvertToPasteAction {};
    struct ConvertToCurrentDate {};
    std::variant<AddAction, Delete, ConvertToPasteAction, ConvertToCurrentDate> kind;
};

// The payload of an "Options" item: one step, or the steps of a group, held strongly while the menu lives.
struct ContextMenuAction {
    std::shared_ptr<Action> action;
    std::optional<std::vector<std::shared_ptr<Action>>> actions;
    ContextMenuItemTask task;
};

// The editor's edit callbacks that the menus hand their choices to, with the page's re-render.
struct StepEditCallbacks {
    std::function<void(const Uuid&)> onDeleteAction;
    std::function<void(NewActionType, NewActionPosition, const Uuid& anchor)> onAddAction;
    std::function<void(const Uuid&)> onConvertTypedTextActionToPasteAction;
    std::function<void(const Uuid&)> onConvertFormattableDateActionToInsertDate;
    std::function<void()> renderActions;
};

struct ActionContextMenuServices {
    StepEditCallbacks callbacks;
    platform::DateDetector& dates;
    const LocaleSettings& locale;
    // Whether the Shortcuts tool is present, asked each time the menu is built.
    std::function<bool()> hasShortcutsTool;
};

// The "Options" menu of one step, or of a group of steps when `actions` is given (then "Delete Group" alone).
platform::Menu actionContextMenu(const std::shared_ptr<Action>& action,
                                 const std::optional<std::vector<std::shared_ptr<Action>>>& actions,
                                 const ActionContextMenuServices& services);
void menuItemSelected(const platform::MenuItem* sender, const StepEditCallbacks& callbacks);

// What an item of the app-scope picker does.
struct AppScopePickerTask {
    struct ConvertToSystemActions {
        ExtensionSupportedBrowser browser;
    };
    struct AssociateWithApp {
        std::optional<AccessibilityApp> app;
    };
    struct NoOp {};
    std::variant<ConvertToSystemActions, AssociateWithApp, NoOp> kind;
};

struct AppScopePickerMenuAction {
    std::vector<Uuid> actionIDs;
    AppScopePickerTask task;
};

struct AppScopePickerServices {
    const StepFactory& steps;
    std::function<std::shared_ptr<Macro>()> macro;
    std::function<void()> save;
    std::function<void()> renderActions;
};

// Where a set of steps acts: their own application, the active one, or, for steps typed into a web page, one of
// the browsers as plain keyboard steps. None unless every id names a step of the macro.
std::optional<platform::Menu> appScopePickerMenu(const std::vector<Uuid>& actionIDs, const AppScopePickerServices& services);
void appScopePickerMenuItemSelected(const platform::MenuItem* sender, const AppScopePickerServices& services);

} // namespace quillory
