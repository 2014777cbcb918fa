#pragma once

#include "core/Subject.h"
#include "core/Subscription.h"
#include "core/Uuid.h"
#include "input/KeyboardShortcutAction.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

class Macro;
class MacroRunner;
class Store;

// Executes the commands of the command bus that need no window: recording, running, aborting, making a macro.
// The rest (the quick launcher, selection in the displayed list, prompts) belong to windows the program does not
// have yet and are left alone. Main queue only.
class CommandHandler {
public:
    struct RunEnded {
        Uuid macroID;
        // The failure's message when the run stopped before its end.
        std::optional<std::string> stopMessage;
    };

    struct Services {
        Subject<KeyboardShortcutAction>& commands;
        Store& store;
        MacroRunner& runner;
        // The recorder's start and stop.
        std::function<void()> startRecording;
        std::function<void()> stopRecording;
    };

    explicit CommandHandler(Services services);
    CommandHandler(const CommandHandler&) = delete;
    CommandHandler& operator=(const CommandHandler&) = delete;

    void handle(const KeyboardShortcutAction& command);

    // Once per run this handler started, when the runner is done with it.
    Subject<RunEnded> runEnded;

private:
    void run(const std::shared_ptr<Macro>& macro, std::int64_t count, bool useMacroRepeatCount);
    std::shared_ptr<Macro> macroWithID(const Uuid& id) const;

    Services services_;
    Store& store_;
    MacroRunner& runner_;
    std::optional<std::string> stopMessage_;
    std::optional<Uuid> runningMacroID_;
    SubscriptionSet subscriptions_;
};

} // namespace quillory
