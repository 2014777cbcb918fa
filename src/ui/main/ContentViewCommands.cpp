// The one handler of every command.

#include "ui/main/ContentView.h"

#include "input/EnhancedAXModeManager.h"
#include "model/Localized.h"
#include "model/Macro.h"
#include "runner/MacroRunner.h"
#include "store/Store.h"
#include "ui/main/ContentViewState.h"

#include <algorithm>

namespace quillory {

namespace {

constexpr std::string_view runMacroURLPrefix = "quillory://run-macro/";

std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

} // namespace

void ContentView::handleCommand(const KeyboardShortcutAction& command) { dispatch(command, nullptr); }

void ContentView::handleCommand(const KeyboardShortcutAction& command, std::function<void(RunEnd)> whenRunEnds) {
    DirectRun direct{.whenRunEnds = std::move(whenRunEnds)};
    dispatch(command, &direct);
    // A command that started no run still answers, once.
    if (!direct.started && direct.whenRunEnds) direct.whenRunEnds({});
}

void ContentView::dispatch(const KeyboardShortcutAction& command, DirectRun* direct) {
    auto& state = *state_;
    auto& store = state.store;
    // Runs the macro: selected first for the window, as it is for the command line.
    const auto run = [&](const std::shared_ptr<Macro>& macro, std::int64_t repetitions) {
        if (!macro) return;
        if (direct) {
            direct->started = runMacro(macro, repetitions, true, direct->whenRunEnds);
            return;
        }
        select(*macro);
        runSelectedMacro(repetitions);
    };
    std::visit(
        [&]<class Case>(const Case& payload) {
            using namespace command;
            if constexpr (std::is_same_v<Case, ShowRepeatMacroPrompt>) {
                if (isBusy()) return;
                if (auto macro = macroWithID(payload.macroID); macro && state.services.showRepeatPrompt)
                    state.services.showRepeatPrompt(macro);
            } else if constexpr (std::is_same_v<Case, RepeatMacro>) {
                if (!isBusy()) run(macroWithID(payload.macroID), payload.repeatCount);
            } else if constexpr (std::is_same_v<Case, RunMacro>) {
                if (!isBusy()) run(macroWithID(payload.macroID), 1);
            } else if constexpr (std::is_same_v<Case, RunMacroByName>) {
                if (isBusy()) return;
                const auto name = trimmed(payload.macroName);
                std::vector<std::shared_ptr<Macro>> matches;
                for (const auto& macro : store.macros.get())
                    if (trimmed(macro->name.get()) == name) matches.push_back(macro);
                if (matches.empty())
                    alertNoMacroNamed(name);
                else if (matches.size() > 1)
                    alertMultipleMacrosNamed(name, matches.size());
                else
                    run(matches.front(), 1);
            } else if constexpr (std::is_same_v<Case, CopyMacroURI>) {
                state.services.platform.pasteboard.clearContents();
                state.services.platform.pasteboard.setString(std::string(runMacroURLPrefix) + payload.macroID.string());
            } else if constexpr (std::is_same_v<Case, DuplicateMacro>) {
                duplicateMacro(payload.macroID);
            } else if constexpr (std::is_same_v<Case, ExportMacros>) {
                std::vector<std::shared_ptr<Macro>> macros;
                for (const auto& id : payload.macroIDs)
                    for (const auto& macro : store.macros.get())
                        if (macro->id() == id) macros.push_back(macro);
                exportMacros(macros);
            } else if constexpr (std::is_same_v<Case, ImportMacros>) {
                importMacros(payload.macros);
            } else if constexpr (std::is_same_v<Case, StartElementClickRecorder>) {
                startElementClickRecorder(payload.actionID);
            } else if constexpr (std::is_same_v<Case, CreateNew>) {
                if (!store.isRecording.get()) createNewMacro();
            } else if constexpr (std::is_same_v<Case, StartRecording>) {
                startRecording(true);
            } else if constexpr (std::is_same_v<Case, StartRecordingToScratch>) {
                if (store.isRecording.get()) return dispatch(command::StopRecording{}, direct);
                const auto scratchName = localized("Scratch");
                const auto& macros = store.macros.get();
                const auto scratch = std::find_if(macros.begin(), macros.end(),
                                                  [&](const auto& m) { return m->name.get() == scratchName; });
                if (scratch != macros.end())
                    select(**scratch);
                else
                    store.addMacro(scratchName);
                startRecording(true);
            } else if constexpr (std::is_same_v<Case, StopRecording>) {
                stopRecording();
            } else if constexpr (std::is_same_v<Case, StopRecordingOrStartRecordingToScratch>) {
                if (store.isRecording.get())
                    dispatch(command::StopRecording{}, direct);
                else
                    dispatch(command::StartRecordingToScratch{}, direct);
            } else if constexpr (std::is_same_v<Case, Run>) {
                if (!isBusy()) run(store.selectedMacro(), 1);
            } else if constexpr (std::is_same_v<Case, RunLastRecordedMacro>) {
                const auto last = store.lastRecordedMacro();
                if (isBusy() || !last) return state.services.shell.appHost.beep();
                run(last, 1);
            } else if constexpr (std::is_same_v<Case, RepeatLastRecordedMacro>) {
                const auto last = store.lastRecordedMacro();
                if (!last) return state.services.shell.appHost.beep();
                if (state.services.showRepeatPrompt) state.services.showRepeatPrompt(last);
            } else if constexpr (std::is_same_v<Case, Abort>) {
                abortSequence();
            } else if constexpr (std::is_same_v<Case, ActivateQuickLauncher>) {
                toggleQuickLauncher();
            } else if constexpr (std::is_same_v<Case, Delete>) {
                confirmDeleteSelectedMacro();
            } else if constexpr (std::is_same_v<Case, AppWillResignActive>) {
                isOptionHeldDown = false;
            } else if constexpr (std::is_same_v<Case, ShowFilterMacrosField>) {
                isShowingFilterField = true;
                searchFieldShouldFocus = true;
            } else if constexpr (std::is_same_v<Case, SelectNextMacro>) {
                moveSelection(+1);
            } else if constexpr (std::is_same_v<Case, SelectPreviousMacro>) {
                moveSelection(-1);
            } else if constexpr (std::is_same_v<Case, SelectAnotherMacro>) {
                moveSelection(0);
            } else if constexpr (std::is_same_v<Case, MoveMacroUp>) {
                moveSelectedMacro(true);
            } else if constexpr (std::is_same_v<Case, MoveMacroDown>) {
                moveSelectedMacro(false);
            }
        },
        command.value());
}

// The next untitled name, selected.
void ContentView::createNewMacro() { state_->store.addMacro(); }

void ContentView::abortSequence() {
    auto& state = *state_;
    if (state.macroRunner.isRunning) {
        state.services.shell.appHost.activateSelf(true);
        // The macro that runs, which need not be the one selected now.
        if (auto running = state.runningMacro.lock(); running && macroWithID(running->id())) running->recordRunAbort();
    }
    state.services.enhancedAXMode.disable();
    state.macroRunner.abort();
}

void ContentView::toggleQuickLauncher() {
    auto& state = *state_;
    // Before set-up made it, there is nothing to toggle.
    if (!state.quickLauncher) return;
    if (state.quickLauncher->isVisible()) return state.quickLauncher->close();
    state.activeAppWhenQuickLauncherOpened = state.services.platform.workspace.frontmostApplication();
    // The launcher gives the focus back to it when it closes.
    state.quickLauncherDelegate->setActiveAppWhenOpened(state.activeAppWhenQuickLauncherOpened);
    state.services.shell.appHost.activateSelf(true);
    state.services.platform.dispatcher.mainQueue().post([weak = std::weak_ptr<ContentView*>(state.self)] {
        if (auto self = weak.lock(); self && *self && (*self)->state_->quickLauncher)
            (*self)->state_->quickLauncher->show();
    });
}

// `step`: +1 next, -1 previous, 0 a neighbour of the selected macro (the one above, else the one below).
void ContentView::moveSelection(int step) {
    const auto displayed = displayedMacros();
    if (displayed.empty()) return;
    const auto selected = state_->store.selectedMacro();
    const auto found = std::find_if(displayed.begin(), displayed.end(),
                                    [&](const auto& m) { return selected && m->id() == selected->id(); });
    if (found == displayed.end()) return select(step > 0 ? *displayed.front() : *displayed.back());
    const auto i = found - displayed.begin();
    const auto last = static_cast<std::ptrdiff_t>(displayed.size()) - 1;
    if (step > 0) {
        if (i < last) select(*displayed[i + 1]);
    } else if (i > 0) {
        select(*displayed[i - 1]);
    } else if (step == 0 && i < last) {
        select(*displayed[i + 1]);
    }
}

void ContentView::moveSelectedMacro(bool up) {
    auto& store = state_->store;
    const auto selected = store.selectedMacro();
    auto macros = store.macros.get();
    const auto found = std::find_if(macros.begin(), macros.end(),
                                    [&](const auto& m) { return selected && m->id() == selected->id(); });
    if (found == macros.end()) return;
    const auto i = found - macros.begin();
    const auto to = up ? i - 1 : i + 1;
    if (to < 0 || to >= static_cast<std::ptrdiff_t>(macros.size())) return;
    std::swap(macros[i], macros[to]);
    store.macros = std::move(macros);
    store.setSelectedMacroIndex(to);
    store.save();
}

} // namespace quillory
