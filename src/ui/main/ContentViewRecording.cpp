// Recording from the main window, and the bars the window turns into meanwhile.

#include "ui/main/ContentView.h"

#include "core/Localizer.h"
#include "input/EnhancedAXModeManager.h"
#include "model/Macro.h"
#include "recording/ElementClickRecorder.h"
#include "recording/MacroRecorder.h"
#include "runner/MacroRunner.h"
#include "store/Store.h"
#include "ui/main/ContentViewState.h"
#include "ui/main/MainWindowController.h"

#include <set>

namespace quillory {

using namespace std::chrono_literals;

namespace {

constexpr std::string_view suppressedRerecordWarningKey = "hasSuppressedRerecordWarningAlert";
constexpr double recordingBarWidth = 500, recordingBarHeight = 300;

bool ticked(platform::CheckState state) { return state != platform::CheckState::off; }

} // namespace

void ContentView::startRecording(bool warnBeforeOverwriting) {
    auto& state = *state_;
    auto& services = state.services;
    // No second start while a recording of either kind is under way.
    if (state.store.isRecording.get() || state.elementClickRecorder.isRecording.get()) return;
    // The hotkey that started it may still be held: wait until only Caps Lock is.
    auto held = state.activeModifiers;
    held.erase(Modifier::capsLock);
    if (!held.empty()) {
        later(100ms, [](ContentView& view) { view.startRecording(true); });
        return;
    }
    const auto macro = state.store.selectedMacro();
    if (!macro) return;
    if (warnBeforeOverwriting && !platform::boolean(services.platform.defaults, suppressedRerecordWarningKey).value_or(false) &&
        !macro->actions->empty()) {
        auto* window = mainWindow();
        if (!window) return;
        services.shell.alerts.beginSheet(
            *window,
            {.messageText = text("Are you sure you want to re-record this macro?"),
             .informativeText = text("This will overwrite the existing macro."),
             .buttons = {text("Re-record"), text("Cancel")},
             .checkboxTitle = text("Don't show this message again")},
            [weak = std::weak_ptr<ContentView*>(state.self)](platform::AlertAnswer answer) {
                if (auto self = weak.lock(); self && *self) (*self)->handleRerecordWarningResponse(answer);
            });
        services.shell.appHost.activateSelf(true);
        return;
    }
    services.platform.dispatcher.mainQueue().post([weak = std::weak_ptr<ContentView*>(state.self)] {
        if (auto self = weak.lock(); self && *self) (*self)->checkExtensionVersions();
    });
    if (services.broadcastRecordingStarting) services.broadcastRecordingStarting();
    macro->resetForRecording();
    services.enhancedAXMode.enable(true);
    state.macroRecorder.startRecording();
    const auto front = services.platform.workspace.frontmostApplication();
    macro->startingAppBundleID = front ? front->bundleId : std::nullopt;
    enterCompactMode(recordingBarWidth, recordingBarHeight);
}

void ContentView::handleRerecordWarningResponse(platform::AlertAnswer answer) {
    if (ticked(answer.checkbox)) state_->services.platform.defaults.set(suppressedRerecordWarningKey, true);
    if (answer.response == platform::firstButtonResponse) startRecording(false);
}

void ContentView::stopRecording() {
    auto& state = *state_;
    auto& services = state.services;
    if (!state.store.isRecording.get()) return;
    if (services.broadcastRecordingStopping) services.broadcastRecordingStopping();
    // The macro being recorded, not whatever is selected now: an import or a click in the list may have moved the
    // selection meanwhile.
    const auto macro = state.macroRecorder.recordedMacro();
    if (macro) macro->stoppedRecordingAt = services.platform.dispatcher.clock().wallNow();
    services.enhancedAXMode.disable();
    state.macroRecorder.stopRecording();
    state.macroRunner.currentActionIndexPath = std::vector<std::size_t>{};
    if (macro) {
        macro->suggestNameFromActions(services.steps);
        if (services.cacheIcon) {
            std::set<std::string> cached;
            for (const auto& step : macro->actions.get())
                if (auto app = step->app(); app && cached.insert(app->bundleIdentifier).second)
                    services.cacheIcon(app->bundleIdentifier);
        }
    }
    if (state.windowController) state.windowController->exitCompactMode();
    services.shell.appHost.activateSelf(true);
    restoreMinimumSizeLater();
    if (macro) state.store.lastRecordedMacroID = macro->id();
}

void ContentView::stopAnyRecording() {
    if (state_->elementClickRecorder.isRecording.get())
        state_->elementClickRecorder.stop();
    else
        stopRecording();
}

void ContentView::growCompactWindow(const Macro& macro) {
    if (state_->windowController) state_->windowController->expandCompactWindow(macro);
    // The bar draws the steps recorded so far.
    objectWillChange.send();
}

void ContentView::enterCompactMode(double width, double height) {
    ++state_->barGeneration;
    isFrameMinSizeRestricted = false;
    if (state_->windowController) state_->windowController->enterCompactMode(width, height);
}

void ContentView::restoreMinimumSizeLater() {
    // After the frame's animation; a bar entered in the meantime keeps its size.
    later(1s, [generation = state_->barGeneration](ContentView& view) {
        if (view.state_->barGeneration == generation) view.isFrameMinSizeRestricted = true;
    });
}

} // namespace quillory
