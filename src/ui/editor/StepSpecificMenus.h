#pragma once

#include "actions/ExecuteQuilloryMacroAction.h"
#include "actions/MenuBarItemSelectAction.h"
#include "actions/PasteAction.h"
#include "actions/ExecuteAppleShortcutAction.h"
#include "model/ShortcutElement.h"
#include "model/UndoManager.h"
#include "platform/Alerts.h"
#include "platform/Window.h"
#include "ui/editor/ClickTargetMenus.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {

class Macro;

struct MenuBarItemSelectActionMenuAction {
    std::shared_ptr<MenuBarItemSelectAction> action;
    MenuItemClickTargetStrategy newClickTargetStrategy;
};
struct PasteActionMenuAction {
    std::shared_ptr<PasteAction> action;
    PasteStrategy newPasteStrategy;
};
struct ExecuteQuilloryMacroActionMenuAction {
    std::shared_ptr<ExecuteQuilloryMacroAction> action;
    Uuid newMacroID;
};

struct ExecuteAppleShortcutActionMenuAction {
    std::shared_ptr<ExecuteAppleShortcutAction> action;
    std::string newShortcutName;
};

// What the step menus reach beyond the step: the click menus' services, the store's macros and selection, and the
// main window for the reference-cycle warning.
struct StepSpecificMenuServices {
    ClickTargetMenuServices clicks;
    UndoManager& undoManager;
    std::function<std::vector<std::shared_ptr<Macro>>()> macros;
    std::function<std::shared_ptr<Macro>()> selectedMacro;
    platform::Alerts& alerts;
    // None while the main window does not exist.
    std::function<std::shared_ptr<platform::Window>()> mainWindow;
    // The user's shortcuts as the Shortcuts tool lists them; none when there is no list (no tool).
    std::function<std::optional<std::vector<ShortcutElement>>()> listShortcuts = {};
};

// The one setting a step changes from a native menu: its click target, its menu item's matching, its paste kind,
// the macro it runs. None for a step of any other kind. Built afresh from the step's state for each request.
std::optional<platform::Menu> actionSpecificMenu(const std::shared_ptr<Action>& step, const StepSpecificMenuServices& services);

platform::Menu menuBarItemStrategyMenu(const std::shared_ptr<MenuBarItemSelectAction>& step, const StepSpecificMenuServices& services);
platform::Menu pasteTypeMenu(const std::shared_ptr<PasteAction>& step, const StepSpecificMenuServices& services);
platform::Menu runMacroMenu(const std::shared_ptr<ExecuteQuilloryMacroAction>& step, const StepSpecificMenuServices& services);
// Shortcuts outside any folder, then each folder with shortcuts as a disabled heading over its own, indented; each
// kind by name, case aside. None when no list can be had.
std::optional<platform::Menu> runAppleShortcutMenu(const std::shared_ptr<ExecuteAppleShortcutAction>& step,
                                                   const StepSpecificMenuServices& services);

// The items' actions: an absent sender or a payload of another kind does nothing. Each saves and re-renders.
void menuBarItemSelectActionMenuItemSelected(const platform::MenuItem* sender, const StepSpecificMenuServices& services);
void pasteActionMenuItemSelected(const platform::MenuItem* sender, const StepSpecificMenuServices& services);
void executeQuilloryMacroActionMenuItemSelected(const platform::MenuItem* sender, const StepSpecificMenuServices& services);
void executeAppleShortcutActionMenuItemSelected(const platform::MenuItem* sender, const StepSpecificMenuServices& services);

} // namespace quillory
