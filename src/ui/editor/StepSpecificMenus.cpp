#include "ui/editor/StepSpecificMenus.h"

#include "actions/MacroReferenceCycle.h"
#include "model/Localized.h"
#include "model/Macro.h"
#include "ui/editor/MenuItems.h"

#include <algorithm>
#include <cctype>

namespace quillory {
namespace {

using platform::Menu;
using platform::MenuItem;

void saveAndRender(const StepSpecificMenuServices& services) {
    if (services.clicks.save) services.clicks.save();
    if (services.clicks.renderActions) services.clicks.renderActions();
}

// One undo step of its own on the store, which outlives the history, that puts the previous value back into the
// step the menu was built for (held by the step itself, as the menu held it), saves and re-renders, and leaves
// nothing to redo.
template <class Step, class Value>
void registerRestore(const std::shared_ptr<Step>& step, Value previous, void (Step::*set)(Value), std::string_view name,
                     const StepSpecificMenuServices& services) {
    services.undoManager.registerUndo<MacroSaver>(
        services.clicks.edits.saver, std::nullopt, [step, previous = std::move(previous), set, services](MacroSaver&) {
            ((*step).*set)(previous);
            saveAndRender(services);
        });
    services.undoManager.setActionName(localized(name, "Undo action name"));
}

} // namespace

std::optional<Menu> actionSpecificMenu(const std::shared_ptr<Action>& step, const StepSpecificMenuServices& services) {
    if (auto click = std::dynamic_pointer_cast<SystemClickAction>(step)) return systemClickTargetMenu(click, services.clicks);
    if (auto click = std::dynamic_pointer_cast<BrowserClickAction>(step)) return browserClickTargetMenu(click, services.clicks);
    if (auto menuBar = std::dynamic_pointer_cast<MenuBarItemSelectAction>(step)) return menuBarItemStrategyMenu(menuBar, services);
    if (auto paste = std::dynamic_pointer_cast<PasteAction>(step)) return pasteTypeMenu(paste, services);
    if (auto run = std::dynamic_pointer_cast<ExecuteQuilloryMacroAction>(step)) return runMacroMenu(run, services);
    if (auto shortcut = std::dynamic_pointer_cast<ExecuteAppleShortcutAction>(step)) return runAppleShortcutMenu(shortcut, services);
    return std::nullopt;
}

Menu menuBarItemStrategyMenu(const std::shared_ptr<MenuBarItemSelectAction>& step, const StepSpecificMenuServices& services) {
    const auto select = [services](const MenuItem& sender) { menuBarItemSelectActionMenuItemSelected(&sender, services); };
    const auto strategy = step->clickTargetStrategy();
    const auto& path = step->menuItemPath();
    Menu menu{.title = "Alternatives"};
    menu.items.push_back(choiceItem(step->toggleableWordLastMenuItemPathElement(), strategy == MenuItemClickTargetStrategy::toggleableWordSuffix,
                                MenuBarItemSelectActionMenuAction{step, MenuItemClickTargetStrategy::toggleableWordSuffix}, select));
    menu.items.push_back(choiceItem(path.empty() ? "" : path.back(), strategy == MenuItemClickTargetStrategy::exactMatch,
                                MenuBarItemSelectActionMenuAction{step, MenuItemClickTargetStrategy::exactMatch}, select));
    return menu;
}

Menu pasteTypeMenu(const std::shared_ptr<PasteAction>& step, const StepSpecificMenuServices& services) {
    const auto select = [services](const MenuItem& sender) { pasteActionMenuItemSelected(&sender, services); };
    Menu menu{.title = "Alternatives"};
    for (const auto& [title, strategy] : {std::pair{"Paste current clipboard", PasteStrategy::pasteCurrentClipboard},
                                          std::pair{"Paste text", PasteStrategy::pasteText}})
        menu.items.push_back(choiceItem(title, step->pasteStrategy() == strategy, PasteActionMenuAction{step, strategy}, select));
    return menu;
}

Menu runMacroMenu(const std::shared_ptr<ExecuteQuilloryMacroAction>& step, const StepSpecificMenuServices& services) {
    const auto select = [services](const MenuItem& sender) { executeQuilloryMacroActionMenuItemSelected(&sender, services); };
    const auto selected = services.selectedMacro ? services.selectedMacro() : nullptr;
    Menu menu{.title = "Macros"};
    for (const auto& macro : services.macros ? services.macros() : std::vector<std::shared_ptr<Macro>>{}) {
        if ((selected && macro->id() == selected->id()) || step->macroID() == macro->id()) continue;
        menu.items.push_back(choiceItem(macro->name.get(), false, ExecuteQuilloryMacroActionMenuAction{step, macro->id()}, select));
    }
    return menu;
}

std::optional<Menu> runAppleShortcutMenu(const std::shared_ptr<ExecuteAppleShortcutAction>& step,
                                         const StepSpecificMenuServices& services) {
    auto listed = services.listShortcuts ? services.listShortcuts() : std::nullopt;
    if (!listed) return std::nullopt;
    const auto lowered = [](std::string name) {
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return name;
    };
    const auto nameOf = [](const ShortcutElement& e) {
        return std::visit([](const auto& v) -> const std::string& { return v.name; }, e.value);
    };
    const auto isFolder = [](const ShortcutElement& e) { return std::holds_alternative<ShortcutElement::Folder>(e.value); };
    std::ranges::stable_sort(*listed, [&](const ShortcutElement& a, const ShortcutElement& b) {
        if (isFolder(a) != isFolder(b)) return !isFolder(a);
        return lowered(nameOf(a)) < lowered(nameOf(b));
    });
    const auto select = [services](const MenuItem& sender) { executeAppleShortcutActionMenuItemSelected(&sender, services); };
    const auto choice = [&](std::string title, const std::string& name) {
        return choiceItem(std::move(title), false, ExecuteAppleShortcutActionMenuAction{step, name}, select);
    };
    Menu menu;
    menu.autoenablesItems = false;
    for (const auto& element : *listed) {
        if (const auto* shortcut = std::get_if<ShortcutElement::Shortcut>(&element.value)) {
            menu.items.push_back(choice(shortcut->name, shortcut->name));
            continue;
        }
        const auto& folder = std::get<ShortcutElement::Folder>(element.value);
        if (folder.shortcuts.empty()) continue;
        MenuItem heading;
        heading.title = folder.name;
        heading.enabled = false;
        menu.items.push_back(std::move(heading));
        auto names = folder.shortcuts;
        std::ranges::stable_sort(names, [&](const std::string& a, const std::string& b) { return lowered(a) < lowered(b); });
        for (const auto& name : names) menu.items.push_back(choice("   " + name, name));
    }
    return menu;
}

void menuBarItemSelectActionMenuItemSelected(const MenuItem* sender, const StepSpecificMenuServices& services) {
    const auto* chosen = sender ? std::any_cast<MenuBarItemSelectActionMenuAction>(&sender->representedObject) : nullptr;
    if (!chosen || !chosen->action) return;
    chosen->action->setClickTargetStrategy(chosen->newClickTargetStrategy);
    saveAndRender(services);
}

void pasteActionMenuItemSelected(const MenuItem* sender, const StepSpecificMenuServices& services) {
    const auto* chosen = sender ? std::any_cast<PasteActionMenuAction>(&sender->representedObject) : nullptr;
    if (!chosen || !chosen->action) return;
    registerRestore(chosen->action, chosen->action->pasteStrategy(), &PasteAction::setPasteStrategy, "Change Paste Type", services);
    chosen->action->setPasteStrategy(chosen->newPasteStrategy);
    saveAndRender(services);
}

void executeQuilloryMacroActionMenuItemSelected(const MenuItem* sender, const StepSpecificMenuServices& services) {
    const auto* chosen = sender ? std::any_cast<ExecuteQuilloryMacroActionMenuAction>(&sender->representedObject) : nullptr;
    if (!chosen || !chosen->action) return;
    const auto macros = services.macros ? services.macros() : std::vector<std::shared_ptr<Macro>>{};
    const auto selected = services.selectedMacro ? services.selectedMacro() : nullptr;
    const auto target = std::ranges::find_if(macros, [&](const auto& m) { return m->id() == chosen->newMacroID; });
    const auto window = services.mainWindow ? services.mainWindow() : nullptr;
    // A warning only: the choice is made all the same, while the sheet shows.
    if (target != macros.end() && selected && window && wouldCreateMacroReferenceCycle(**target, *selected, macros)) {
        services.alerts.beginSheet(*window,
                                   {localized("These macros reference each other"),
                                    localized("The macro you selected references this macro, which will cause them to run each "
                                              "other forever! Change one of the references to fix this."),
                                    {localized("OK")}},
                                   [](platform::AlertAnswer) {});
    }
    if (const auto previous = chosen->action->macroID())
        registerRestore(chosen->action, std::optional<Uuid>(previous), &ExecuteQuilloryMacroAction::setMacroID, "Change Macro", services);
    chosen->action->setMacroID(chosen->newMacroID);
    saveAndRender(services);
}

void executeAppleShortcutActionMenuItemSelected(const MenuItem* sender, const StepSpecificMenuServices& services) {
    const auto* chosen = sender ? std::any_cast<ExecuteAppleShortcutActionMenuAction>(&sender->representedObject) : nullptr;
    if (!chosen || !chosen->action) return;
    if (const auto& previous = chosen->action->shortcutName())
        registerRestore(chosen->action, std::optional<std::string>(previous), &ExecuteAppleShortcutAction::setShortcutName,
                        "Change Shortcut", services);
    chosen->action->setShortcutName(chosen->newShortcutName);
    saveAndRender(services);
}

} // namespace quillory
