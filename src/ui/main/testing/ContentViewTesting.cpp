// The main view's test harness: what both halves share.

#include "ui/main/testing/ContentViewTesting.h"

#include "model/Macro.h"

namespace quillory::testing {

ContentView::Services ContentViewHarness::services() {
    auto shell = desk.shell();
    return ContentView::Services{
        .platform = platform,
        .shell = {shell.windows, shell.appHost, shell.menus, alerts, shell.panels, shell.webViews,
                  shell.quickOpenWindows, shell.images, shell.fonts, shell.sounds, shell.videos, shell.notifications,
                  shell.loginItems},
        .logger = log,
        .localizer = localizer,
        .settings = storeHarness.settings,
        .undoManager = storeHarness.undo,
        .commands = storeHarness.commands,
        .systemEvents = eventListener,
        .browserEvents = browserEvents,
        .enhancedAXMode = enhancedAXMode,
        .importerExporter = importerExporter,
        .steps = steps,
        .editor = editorServices,
        .dates = &dates,
        .locale = &locale,
        .receiveHotkeys = [this](ContentView::CommandReceiver receiver) { hotkeyReceiver = std::move(receiver); },
        .broadcastRecordingStarting = [this] { broadcasts.emplace_back("recording starting"); },
        .broadcastRecordingStopping = [this] { broadcasts.emplace_back("recording stopping"); },
        .checkExtensionVersions = [this] { ++versionChecks; },
        .cacheIcon = [this](const std::string& bundleID) { cachedIcons.push_back(bundleID); },
        .showRepeatPrompt = [this](const std::shared_ptr<Macro>& macro) { repeatPrompts.push_back(macro); },
        .closeMenuBarIconArrowWindow = [this] { ++arrowClosings; },
    };
}

std::shared_ptr<Macro> ContentViewHarness::addMacro(const std::string& name, std::vector<std::shared_ptr<Action>> actions) {
    store->addMacro(name);
    auto macro = store->macros->back();
    macro->actions.set(std::move(actions));
    return macro;
}

std::vector<std::string> ContentViewHarness::names() const {
    std::vector<std::string> all;
    for (const auto& macro : store->macros.get()) all.push_back(macro->name.get());
    return all;
}

std::string ContentViewHarness::selectedName() { return store->selectedMacro()->name.get(); }

void ContentViewHarness::send(const KeyboardShortcutAction& command) {
    view->handleCommand(command);
    loop.runUntilIdle();
}

std::shared_ptr<Macro> ContentViewHarness::macroNamed(std::string_view name) {
    for (const auto& macro : store->macros.get())
        if (macro->name.get() == name) return macro;
    return nullptr;
}

void ContentViewHarness::select(const std::string& name) {
    const auto& macros = store->macros.get();
    for (std::size_t i = 0; i < macros.size(); ++i)
        if (macros[i]->name.get() == name) store->setSelectedMacroIndex(static_cast<std::int64_t>(i));
}

} // namespace quillory::testing
