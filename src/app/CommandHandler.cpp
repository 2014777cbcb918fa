#include "app/CommandHandler.h"

#include "runner/MacroRunner.h"
#include "store/Store.h"

#include <algorithm>

namespace quillory {

CommandHandler::CommandHandler(Services services)
    : services_(std::move(services)), store_(services_.store), runner_(services_.runner) {
    subscriptions_ += services_.commands.subscribe([this](const KeyboardShortcutAction& command) { handle(command); });
    subscriptions_ += runner_.runStopped.subscribe([this](const std::string& message) { stopMessage_ = message; });
    // The whole run, every pass of it: the runner's completion comes after the first pass.
    subscriptions_ += runner_.runFinished.subscribe([this] {
        if (auto id = std::exchange(runningMacroID_, std::nullopt)) runEnded.send({*id, std::exchange(stopMessage_, std::nullopt)});
    });
}

std::shared_ptr<Macro> CommandHandler::macroWithID(const Uuid& id) const {
    const auto& macros = store_.macros.get();
    const auto found = std::find_if(macros.begin(), macros.end(), [&](const auto& m) { return m->id() == id; });
    return found == macros.end() ? nullptr : *found;
}

void CommandHandler::run(const std::shared_ptr<Macro>& macro, std::int64_t count, bool useMacroRepeatCount) {
    if (!macro || runner_.isRunning || store_.isRecording.get()) return;
    // An earlier run that ended only now, as this one starts, is announced inside `run` under its own id.
    runner_.run(macro, false, count, useMacroRepeatCount);
    runningMacroID_ = macro->id();
    stopMessage_.reset();
}

void CommandHandler::handle(const KeyboardShortcutAction& command) {
    std::visit(
        [this]<class Case>(const Case& payload) {
            if constexpr (std::is_same_v<Case, command::StartRecording>) {
                if (!runner_.isRunning) services_.startRecording();
            } else if constexpr (std::is_same_v<Case, command::StopRecording> ||
                                 std::is_same_v<Case, command::StopRecordingOrStartRecordingToScratch>) {
                // Quick recording into the scratch macro needs the recording window; only the stop is done here.
                services_.stopRecording();
            } else if constexpr (std::is_same_v<Case, command::Abort>) {
                if (runner_.isRunning) runner_.abort();
            } else if constexpr (std::is_same_v<Case, command::RunMacro>) {
                run(macroWithID(payload.macroID), 1, true);
            } else if constexpr (std::is_same_v<Case, command::RepeatMacro>) {
                run(macroWithID(payload.macroID), payload.repeatCount, false);
            } else if constexpr (std::is_same_v<Case, command::RunMacroByName>) {
                const auto& macros = store_.macros.get();
                const auto found = std::find_if(macros.begin(), macros.end(),
                                                [&](const auto& m) { return m->name.get() == payload.macroName; });
                if (found != macros.end()) run(*found, 1, true);
            } else if constexpr (std::is_same_v<Case, command::Run>) {
                if (!store_.macros->empty()) run(store_.selectedMacro(), 1, true);
            } else if constexpr (std::is_same_v<Case, command::RunLastRecordedMacro>) {
                run(store_.lastRecordedMacro(), 1, true);
            } else if constexpr (std::is_same_v<Case, command::CreateNew>) {
                store_.addMacro();
            }
        },
        command.value());
}

} // namespace quillory
