#pragma once

#include "model/AppScope.h"
#include "platform/Menus.h"
#include "platform/ViewTree.h"
#include "ui/main/Binding.h"
#include "ui/main/ViewState.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

namespace platform {
class Panels;
class Window;
class Workspace;
} // namespace platform

// What the picker works with beyond the macro: the chooser's sheet, the icon cache and the drop-down control.
struct AppScopePickerServices {
    platform::Panels& panels;
    platform::Workspace& workspace;
    // The main window, the chooser's sheet's parent; none before it exists.
    std::function<std::shared_ptr<platform::Window>()> mainWindow;
    // Puts an application's icon into the icon cache; returns at once.
    std::function<void(const std::string& bundleIdentifier)> cacheIcon;
    // Opens the drop-down control's menu of options.
    std::function<void(const platform::Menu& menu)> showMenu;
};

// Shows the application chooser as a sheet on the main window and calls the completion with the chosen
// application's name and identifier, once when the user picks one usable application, never otherwise.
void chooseApplication(const AppScopePickerServices& services,
                       std::function<void(std::string name, std::string bundleIdentifier)> completion);

// The drop-down control after a macro's hotkey that shows where the hotkey applies ("anywhere", "in Notes", "on
// GitHub") and changes it: everywhere, the suggested website, the suggested application, the application chosen
// earlier, or any application through "Other...". Applications are told apart by bundle identifier alone.
struct KeyboardShortcutAppScopePickerView {
    Binding<AppScope> scope;
    std::optional<AccessibilityApp> possibleApp;
    std::optional<std::string> possibleDomain;
    ViewState<bool> isHoveringOver{false};
    AppScopePickerServices* services = nullptr;
    std::string id = "appScopePicker";

    // The application chosen earlier through "Other...": the scope's application unless it is `possibleApp`.
    std::optional<AccessibilityApp> otherScopeApp() const;
    // "anywhere", the website, the application, a separator, the earlier choice, "Other...".
    std::vector<platform::MenuItem> options() const;
    void applyChosenApplication(std::string name, std::string bundleIdentifier) const;
    platform::ViewNode render() const;
};

} // namespace quillory
