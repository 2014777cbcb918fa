// Running from the main window, the window's other sheets, and the Shortcuts check.

#include "ui/main/ContentView.h"

#include "actions/ExecuteAppleShortcutAction.h"
#include "actions/SystemClickAction.h"
#include "browser/SupportedBrowsers.h"
#include "core/Localizer.h"
#include "input/EnhancedAXModeManager.h"
#include "model/NewActionType.h"
#include "model/Macro.h"
#include "platform/ProcessRunner.h"
#include "runner/MacroRunner.h"
#include "model/LogSink.h"
#include "store/Store.h"
#include "store/UserSettings.h"
#include "ui/main/ContentViewState.h"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace quillory {

using namespace std::chrono_literals;

namespace {

constexpr std::string_view suppressedExtensionHintKey = "hasSuppressedChromeExtensionConnectivityAlert";
constexpr std::string_view chromeBundleID = "com.google.Chrome", firefoxBundleID = "org.mozilla.firefox";

bool hasBrowserStep(const Macro& macro) {
    return std::ranges::any_of(macro.actions.get(),
                               [](const auto& step) { return dynamic_cast<const BrowserAction*>(step.get()); });
}

} // namespace

bool ContentView::isBusy() const { return state_->store.isRecording.get() || state_->macroRunner.isRunning; }

void ContentView::followRunEnds() {
    state_->subscriberStorage += state_->macroRunner.runStopped.subscribe([this](const std::string& message) {
        if (state_->whenRunEnds) state_->stopMessage = message;
    });
    // The whole run, every pass of it: the runner's completion comes after the first pass.
    state_->subscriberStorage += state_->macroRunner.runFinished.subscribe([this] {
        if (auto whenRunEnds = std::exchange(state_->whenRunEnds, nullptr))
            whenRunEnds({.started = true, .stopMessage = std::exchange(state_->stopMessage, std::nullopt)});
    });
}

void ContentView::runSelectedMacro(std::int64_t repetitions) {
    std::function<void(RunEnd)> noCaller;
    runMacro(state_->store.selectedMacro(), repetitions, false, noCaller);
}

bool ContentView::runMacro(const std::shared_ptr<Macro>& macro, std::int64_t repetitions, bool useMacroRepeatCount,
                           std::function<void(RunEnd)>& whenRunEnds) {
    auto& state = *state_;
    auto& services = state.services;
    // The runner never finishes a run of no passes, so none is begun.
    if (!macro || macro->actions->empty() || repetitions < 1) return false;
    // A hotkey fires while its modifiers are still down, and the desktop adds the keys held to the keys played: the
    // run waits until they are let go.
    auto held = state.activeModifiers;
    held.erase(Modifier::capsLock);
    if (macro->keyboardShortcut.get() && !held.empty()) {
        later(10ms, [macro, repetitions, useMacroRepeatCount, whenRunEnds = std::exchange(whenRunEnds, nullptr)](
                        ContentView& view) mutable {
            if (!view.runMacro(macro, repetitions, useMacroRepeatCount, whenRunEnds) && whenRunEnds) whenRunEnds({});
        });
        return true;
    }
    if (auto* window = mainWindow()) window->makeFirstResponder(std::nullopt);
    const bool browserSteps = hasBrowserStep(*macro);
    if (browserSteps)
        services.platform.dispatcher.mainQueue().post([weak = std::weak_ptr<ContentView*>(state.self)] {
            if (auto self = weak.lock(); self && *self) (*self)->checkExtensionVersions();
        });
    services.logger.log("running macro " + macro->description() + "\n\t" + actionsDescription(macro->actions.get()), false);
    macro->recordRunStart();
    std::vector<AccessibilityApp> apps;
    const auto add = [&](AccessibilityApp app) {
        if (std::ranges::none_of(apps, [&](const auto& a) { return a.bundleIdentifier == app.bundleIdentifier; }))
            apps.push_back(std::move(app));
    };
    for (const auto& step : macro->actions.get())
        if (auto app = step->app()) add(*app);
    if (browserSteps)
        for (const auto& [name, bundleID] : namesAndBundleIdentifiers())
            add({std::string(name), std::string(bundleID)});
    services.enhancedAXMode.enableForApps(std::move(apps));
    services.settings.setMacroLastRunAt(services.platform.dispatcher.clock().wallNow());
    state.runningMacro = macro;
    state.macroRunner.run(macro, false, repetitions, useMacroRepeatCount,
                          [weak = std::weak_ptr<ContentView*>(state.self), macro] {
                              if (auto self = weak.lock(); self && *self) (*self)->showExtensionHintIfNeeded(macro);
                          });
    // Set after the run began: an earlier run that ended only now, as this one starts, is not this caller's.
    if (whenRunEnds) {
        state.whenRunEnds = std::exchange(whenRunEnds, nullptr);
        state.stopMessage.reset();
    }
    return true;
}

void ContentView::showExtensionHintIfNeeded(const std::shared_ptr<Macro>& macro) {
    auto& services = state_->services;
    if (macroWithID(macro->id())) macro->recordRunStop();
    if (platform::boolean(services.platform.defaults, suppressedExtensionHintKey).value_or(false)) return;
    if (hasBrowserStep(*macro)) return;
    for (const auto& step : macro->actions.get()) {
        const auto* click = dynamic_cast<const SystemClickAction*>(step.get());
        if (!click) continue;
        const auto app = click->app();
        if (!app) continue;
        if (app->bundleIdentifier == chromeBundleID) return showExtensionHintAlert(true);
        if (app->bundleIdentifier == firefoxBundleID) return showExtensionHintAlert(false);
    }
}

void ContentView::showExtensionHintAlert(bool chrome) {
    auto& state = *state_;
    auto& services = state.services;
    if (platform::boolean(services.platform.defaults, suppressedExtensionHintKey).value_or(false) || !mainWindow()) return;
    if (std::ranges::any_of(state.store.macros.get(), [](const auto& m) { return hasBrowserStep(*m); })) return;
    services.shell.appHost.activateSelf(true);
    sheet({.messageText = Localizer::fill(text("Quillory works better with the %@ Extension"), chrome ? "Chrome" : "Firefox"),
           .informativeText = text("Install the extension and record again to get better results."),
           .buttons = {text("Install"), text("Not now")},
           .checkboxTitle = text("Don't show this message again")},
          [weak = std::weak_ptr<ContentView*>(state.self), chrome](platform::AlertAnswer answer) {
              auto self = weak.lock();
              if (!self || !*self) return;
              auto& given = (*self)->state_->services;
              if (answer.checkbox != platform::CheckState::off)
                  given.platform.defaults.set(suppressedExtensionHintKey, true);
              if (answer.response != platform::firstButtonResponse) return;
              const auto& page = chrome ? given.chromeExtensionStorePage : given.firefoxExtensionStorePage;
              if (auto url = boost::urls::parse_uri(page)) given.platform.workspace.openUrl(platform::Url(*url));
          });
}

void ContentView::confirmDeleteSelectedMacro() {
    auto& state = *state_;
    if (state.store.isRecording.get() || !mainWindow()) return;
    const auto macro = state.store.selectedMacro();
    if (!macro) return;
    sheet({.messageText = Localizer::fill(text("Are you sure you want to delete the \"%@\" macro?"), macro->name.get()),
           .informativeText = text("You can't undo this action."),
           .buttons = {text("Delete"), text("Cancel")}},
          [weak = std::weak_ptr<ContentView*>(state.self)](platform::AlertAnswer answer) {
              if (auto self = weak.lock(); self && *self) (*self)->handleDeleteConfirmation(answer);
          });
}

void ContentView::handleDeleteConfirmation(platform::AlertAnswer answer) {
    if (answer.response != platform::firstButtonResponse) return;
    const auto macro = state_->store.selectedMacro();
    if (!macro) return;
    const auto id = macro->id();
    handleCommand(command::SelectAnotherMacro{});
    state_->store.deleteMacro(id);
}

// These two texts are shown as they are, in English.
void ContentView::alertNoMacroNamed(const std::string& name) {
    notice({.messageText = "Macro not found",
            .informativeText = "Quillory can't find a macro with the name \"" + name + "\".",
            .buttons = {text("OK")}});
}

void ContentView::notice(platform::AlertSpec spec) {
    auto& state = *state_;
    // Asked for from outside (a link) with no main window on the screen, never made or closed: the window comes,
    // with the notice on it.
    if ((!mainWindow() || !mainWindow()->isVisible()) && state.services.showMainWindow) state.services.showMainWindow();
    if (!mainWindow() || !state.openNotices.insert(spec.messageText).second) return;
    sheet(spec, [weak = std::weak_ptr<ContentView*>(state.self), message = spec.messageText](platform::AlertAnswer) {
        if (auto self = weak.lock(); self && *self) (*self)->state_->openNotices.erase(message);
    });
}

void ContentView::alertMultipleMacrosNamed(const std::string& name, std::size_t count) {
    notice({.messageText = "Multiple macros found",
            .informativeText = fmt::format("Quillory found {} macros with the name \"{}\". Change the names, or use a "
                                           "macro's URL to run it.",
                                           count, name),
            .buttons = {text("OK")}});
}

void ContentView::showRepeatPromptForSelectedMacro() {
    if (const auto macro = state_->store.selectedMacro()) handleCommand(command::ShowRepeatMacroPrompt{macro->id()});
}

void ContentView::abortRun() { handleCommand(command::Abort{}); }

void ContentView::warnIfShortcutsAppMissing() {
    auto& state = *state_;
    if (isShortcutsToolInstalled(state.services.platform.processes)) return;
    const auto macro = state.store.selectedMacro();
    if (!macro) return;
    if (!std::ranges::any_of(macro->actions.get(),
                             [](const auto& step) { return dynamic_cast<const ExecuteAppleShortcutAction*>(step.get()); }))
        return;
    // Once per macro and launch: selecting it again tells the user nothing new.
    if (state.warnedAboutShortcuts.insert(macro->id()).second) showShortcutsAppMissingAlert();
}

void ContentView::showShortcutsAppMissingAlert() {
    // This system never has the tool, so there is nothing to install or upgrade.
    sheet({.messageText = text("The Shortcuts app isn't installed"),
           .informativeText = text("This macro has Apple Shortcuts steps, which can't run on this system."),
           .buttons = {text("OK")}});
}

} // namespace quillory
