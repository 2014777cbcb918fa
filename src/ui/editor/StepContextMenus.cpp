#include "ui/editor/StepContextMenus.h"

#include "actions/BrowserKeystrokeAction.h"
#include "actions/TypedTextAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "model/DateFormatRange.h"
#include "model/Localized.h"
#include "model/Macro.h"
#include "ui/editor/MenuItems.h"

#include <algorithm>

namespace quillory {
namespace {

using platform::Menu;
using platform::MenuItem;

std::vector<MenuItem> addActionItems(const std::shared_ptr<Action>& step, NewActionPosition position,
                                     const ActionContextMenuServices& services) {
    const auto select = [callbacks = services.callbacks](const MenuItem& sender) { menuItemSelected(&sender, callbacks); };
    const auto item = [&](std::string title, NewActionType type) {
        return choiceItem(std::move(title), false, ContextMenuAction{step, std::nullopt, {ContextMenuItemTask::AddAction{type, position}}},
                          select);
    };
    std::vector<MenuItem> items{item("Type Text", NewActionType::typedText),
                                item("Paste Text", NewActionType::pasteText),
                                item("Type Current Date", NewActionType::insertDate),
                                item("Press Key", NewActionType::keystroke),
                                item("Click on Element...", NewActionType::click),
                                separatorItem(),
                                item("Wait", NewActionType::manualWait),
                                item("Pause until Key Press", NewActionType::cyborgWait),
                                separatorItem(),
                                item("Run AppleScript", NewActionType::executeAppleScript)};
    if (services.hasShortcutsTool && services.hasShortcutsTool()) items.push_back(item("Run Apple Shortcut...", NewActionType::executeAppleShortcut));
    items.push_back(item("Run Quillory Macro...", NewActionType::executeQuilloryMacro));
    return items;
}

MenuItem submenu(std::string title, std::vector<MenuItem> items) {
    MenuItem item;
    item.title = title;
    item.submenuTitle = std::move(title);
    item.submenu = std::move(items);
    return item;
}

std::vector<std::shared_ptr<Action>> stepsWithIDs(const Macro& macro, const std::vector<Uuid>& ids) {
    const auto all = macro.allActions();
    std::vector<std::shared_ptr<Action>> found;
    for (const auto& id : ids) {
        const auto step = std::ranges::find_if(all, [&](const auto& a) { return a->id() == id; });
        if (step != all.end()) found.push_back(*step);
    }
    return found;
}

std::string scopeName(const AppScope& scope) {
    if (const auto* app = scope.accessibilityApp()) return app->userVisibleName();
    if (const auto* domain = scope.websiteDomain()) return *domain;
    return localized("Global");
}

} // namespace

Menu actionContextMenu(const std::shared_ptr<Action>& action, const std::optional<std::vector<std::shared_ptr<Action>>>& actions,
                       const ActionContextMenuServices& services) {
    const auto select = [callbacks = services.callbacks](const MenuItem& sender) { menuItemSelected(&sender, callbacks); };
    Menu menu{.title = "Options"};
    if (actions)
        menu.items.push_back(choiceItem("Delete Group", false, ContextMenuAction{nullptr, actions, {ContextMenuItemTask::Delete{}}}, select));
    else if (action)
        menu.items.push_back(choiceItem("Delete", false, ContextMenuAction{action, std::nullopt, {ContextMenuItemTask::Delete{}}}, select));
    if (!action || actions) return menu;

    menu.items.push_back(submenu("Add action above...", addActionItems(action, NewActionPosition::above, services)));
    menu.items.push_back(submenu("Add action below...", addActionItems(action, NewActionPosition::below, services)));

    const bool typedText = std::dynamic_pointer_cast<TypedTextAction>(action) != nullptr;
    const auto* formattable = dynamic_cast<const DateFormattableAction*>(action.get());
    const bool hasDate = formattable && DateFormatRange::detect(*formattable, services.dates, services.locale).has_value();
    if (typedText || hasDate) menu.items.push_back(separatorItem());
    if (typedText)
        menu.items.push_back(choiceItem("Convert to Paste Action", false,
                                        ContextMenuAction{action, std::nullopt, {ContextMenuItemTask::ConvertToPasteAction{}}}, select));
    if (hasDate)
        menu.items.push_back(choiceItem("Use Current Date", false,
                                        ContextMenuAction{action, std::nullopt, {ContextMenuItemTask::ConvertToCurrentDate{}}}, select));
    return menu;
}

void menuItemSelected(const MenuItem* sender, const StepEditCallbacks& callbacks) {
    const auto* chosen = sender ? std::any_cast<ContextMenuAction>(&sender->representedObject) : nullptr;
    if (!chosen) return;
    const auto call = [](const auto& callback, auto&&... args) {
        if (callback) callback(args...);
    };
    if (chosen->action) {
        const auto& id = chosen->action->id();
        std::visit(
            [&](const auto& task) {
                using T = std::decay_t<decltype(task)>;
                if constexpr (std::is_same_v<T, ContextMenuItemTask::Delete>)
                    call(callbacks.onDeleteAction, id);
                else if constexpr (std::is_same_v<T, ContextMenuItemTask::ConvertToPasteAction>)
                    call(callbacks.onConvertTypedTextActionToPasteAction, id);
                else if constexpr (std::is_same_v<T, ContextMenuItemTask::ConvertToCurrentDate>)
                    call(callbacks.onConvertFormattableDateActionToInsertDate, id);
                else
                    call(callbacks.onAddAction, task.type, task.position, id);
            },
            chosen->task.kind);
    } else if (chosen->actions && std::holds_alternative<ContextMenuItemTask::Delete>(chosen->task.kind)) {
        for (const auto& step : *chosen->actions) call(callbacks.onDeleteAction, step->id());
    }
    call(callbacks.renderActions);
}

std::optional<Menu> appScopePickerMenu(const std::vector<Uuid>& actionIDs, const AppScopePickerServices& services) {
    const auto macro = services.macro ? services.macro() : nullptr;
    if (!macro || actionIDs.empty()) return std::nullopt;
    const auto found = stepsWithIDs(*macro, actionIDs);
    if (found.size() < actionIDs.size()) return std::nullopt;

    const auto select = [services](const MenuItem& sender) { appScopePickerMenuItemSelected(&sender, services); };
    const auto item = [&](std::string title, bool on, AppScopePickerTask task) {
        return choiceItem(std::move(title), on, AppScopePickerMenuAction{actionIDs, std::move(task)}, select);
    };
    const auto& first = *found.front();
    const auto scope = first.scope();
    const bool webPage = std::ranges::all_of(found, [](const auto& step) {
        return std::dynamic_pointer_cast<BrowserTypedTextAction>(step) || std::dynamic_pointer_cast<BrowserKeystrokeAction>(step);
    });
    Menu menu{.title = "Alternatives"};
    if (webPage) {
        menu.items.push_back(item(scopeName(scope), true, {AppScopePickerTask::NoOp{}}));
        menu.items.push_back(item("Chrome", false, {AppScopePickerTask::ConvertToSystemActions{ExtensionSupportedBrowser::chrome}}));
        menu.items.push_back(item("Firefox", false, {AppScopePickerTask::ConvertToSystemActions{ExtensionSupportedBrowser::firefox}}));
    } else {
        const auto app = first.previouslySelectedApp() ? first.previouslySelectedApp() : first.app();
        menu.items.push_back(item(app ? app->userVisibleName() : scopeName(scope), scope.isApp(), {AppScopePickerTask::AssociateWithApp{app}}));
    }
    menu.items.push_back(item("the active app", scope.isGlobal(), {AppScopePickerTask::AssociateWithApp{std::nullopt}}));
    return menu;
}

void appScopePickerMenuItemSelected(const MenuItem* sender, const AppScopePickerServices& services) {
    const auto* chosen = sender ? std::any_cast<AppScopePickerMenuAction>(&sender->representedObject) : nullptr;
    if (!chosen) return;
    const auto macro = services.macro ? services.macro() : nullptr;
    if (macro) {
        if (const auto* convert = std::get_if<AppScopePickerTask::ConvertToSystemActions>(&chosen->task.kind)) {
            macro->objectWillChange.send();
            for (const auto& id : chosen->actionIDs) macro->convertToSystemAction(services.steps, id, convert->browser);
            if (services.save) services.save();
        } else if (const auto* associate = std::get_if<AppScopePickerTask::AssociateWithApp>(&chosen->task.kind)) {
            macro->convertToCurrentAppActions(services.steps, chosen->actionIDs, associate->app);
        }
    }
    if (services.renderActions) services.renderActions();
}

} // namespace quillory
