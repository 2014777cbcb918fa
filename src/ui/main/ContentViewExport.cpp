// Duplicating, exporting and importing macros from the main window.

#include "ui/main/ContentView.h"

#include "core/Localizer.h"
#include "input/HotkeyConflict.h"
#include "model/Macro.h"
#include "model/LogSink.h"
#include "store/MacroImporterExporter.h"
#include "store/Store.h"
#include "store/UserSettings.h"
#include "ui/main/ContentViewState.h"

#include <algorithm>
#include <set>

namespace quillory {

namespace {

std::string listDescription(const std::vector<std::shared_ptr<Macro>>& macros) {
    std::string text = "[";
    for (std::size_t i = 0; i < macros.size(); ++i) text += (i ? ", " : "") + macros[i]->description();
    return text + "]";
}

} // namespace

void ContentView::duplicateMacro(const Uuid& id) {
    if (!state_->store.isRecording.get()) state_->store.duplicateMacro(id);
}

void ContentView::exportMacros(const std::vector<std::shared_ptr<Macro>>& macros) {
    auto& state = *state_;
    auto* window = mainWindow();
    if (!window) return;
    // Each chosen macro, then the macros it runs, each macro once: a copy would be imported twice.
    std::vector<std::shared_ptr<Macro>> list;
    std::set<Uuid> listed;
    const auto add = [&](const std::shared_ptr<Macro>& macro) {
        if (listed.insert(macro->id()).second) list.push_back(macro);
    };
    for (const auto& macro : macros) {
        add(macro);
        for (const auto& referenced : state.store.referencedMacros(*macro, {})) add(referenced);
    }
    const auto proposed = (macros.size() == 1 ? macros.front()->name.get() : text("Untitled")) + ".quillory";
    state.services.shell.panels.beginSaveSheet(
        *window,
        {.nameFieldStringValue = proposed,
         .extensionHidden = false,
         .allowedFileTypes = {"quillory"},
         .directory = state.services.platform.files.knownFolder(platform::KnownFolder::desktop)},
        [weak = std::weak_ptr<ContentView*>(state.self), list](std::optional<platform::Path> chosen) {
            if (auto self = weak.lock(); self && *self) (*self)->writeExportFile(chosen, list);
        });
}

void ContentView::writeExportFile(const std::optional<platform::Path>& chosen,
                                  const std::vector<std::shared_ptr<Macro>>& list) {
    if (!chosen) return;
    // The writer logs a failure; the user is told here.
    if (state_->services.importerExporter.writeExportFile(list, *chosen)) return;
    if (!mainWindow()) return;
    sheet({.messageText = text("Couldn't export macros"),
           .informativeText = text("The file could not be written. Choose another location and try again."),
           .buttons = {text("OK")}});
}

void ContentView::importMacros(const std::vector<std::shared_ptr<Macro>>& macros) {
    auto& state = *state_;
    auto& services = state.services;
    services.logger.log("Importing macros: " + listDescription(macros), true);
    // Against the stored macros and the global hotkeys, before the imported ones join them.
    const auto globalTable = services.settings.globalKeyboardShortcuts();
    std::vector<std::shared_ptr<Macro>> conflicting;
    for (const auto& macro : macros)
        if (hotkeyConflict(*macro, globalTable, state.store.macros.get())) conflicting.push_back(macro);
    std::vector<AccessibilityApp> apps;
    for (const auto& macro : macros)
        for (const auto& step : macro->actions.get())
            if (auto app = step->app();
                app && std::ranges::none_of(apps, [&](const auto& a) { return a.bundleIdentifier == app->bundleIdentifier; }))
                apps.push_back(*app);
    std::vector<AccessibilityApp> missing;
    for (const auto& app : apps) {
        services.logger.log("ContentView#importMacros NSWorkspace.shared.urlForApplication(withBundleIdentifier:) " +
                            app.bundleIdentifier, false);
        if (!services.platform.workspace.urlForApplication(app.bundleIdentifier)) missing.push_back(app);
    }
    if (services.cacheIcon)
        for (const auto& app : apps) services.cacheIcon(app.bundleIdentifier);
    state.store.addMacros(macros);
    showImportSummary(macros.size(), conflicting, missing);
}

void ContentView::showImportSummary(std::size_t count, const std::vector<std::shared_ptr<Macro>>& conflicting,
                                    const std::vector<AccessibilityApp>& missing) {
    if (!mainWindow() || (conflicting.empty() && missing.empty())) return;
    sheet({.messageText = text("There were some issues during import"),
           .informativeText = importIssuesMessage(state_->services.localizer, static_cast<std::int64_t>(count),
                                                  conflicting, missing),
           .buttons = {text("OK")}});
}

} // namespace quillory
