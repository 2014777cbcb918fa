#include "runner/MacroRunner.h"

#include "actions/ActivateAppAction.h"
#include "actions/ExecuteQuilloryMacroAction.h"
#include "actions/PasteAction.h"
#include "actions/ExecuteAppleScriptAction.h"
#include "actions/ExecuteAppleShortcutAction.h"
#include "input/KeystrokeSystemEvent.h"

#include <algorithm>
#include <array>

namespace quillory {

using namespace std::chrono_literals;

namespace {

// Pasteboard types that tell clipboard managers to keep the borrowed text out of their history.
constexpr std::string_view transientType = "org.nspasteboard.TransientType";
constexpr std::string_view concealedType = "org.nspasteboard.ConcealedType";

// The name as an AppleScript string literal.
std::string appleScriptString(std::string_view text) {
    std::string literal = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') literal += '\\';
        literal += c;
    }
    return literal + "\"";
}

} // namespace

// --- Paste -------------------------------------------------------------------------------------------------------

Promise<void> MacroRunner::pasteKeystroke() {
    const auto paste = services_.keyboardLayout.clipboardChords().paste;
    auto code = services_.keyboardLayout.codeForKeyName(paste.keyName);
    // Without a V key on the layout, nothing is pressed rather than another key.
    if (!code) return Promise<void>::fulfilled();
    return postEvents(keystrokeEvents(*code, modifiersFromEventFlags(paste.modifierFlags), {}), 10);
}

Promise<void> MacroRunner::executePasteAction(const PasteAction& action) {
    if (action.pasteStrategy() == PasteStrategy::pasteCurrentClipboard)
        return pasteKeystroke().then(main_, [this] { return pause(100ms); });

    auto& pasteboard = services_.pasteboard;
    SavedPasteboard saved;
    if (auto types = pasteboard.itemTypes()) {
        saved.emplace();
        for (std::size_t item = 0; item < types->size(); ++item) {
            platform::PasteboardItem copy;
            for (auto& type : (*types)[item])
                if (auto data = pasteboard.data(item, type)) copy.data.emplace_back(type, std::move(*data));
            saved->push_back(std::move(copy));
        }
    }
    const auto& text = action.pastedText();
    pasteboard.clearContents();
    pasteboard.writeItems({platform::PasteboardItem{{{std::string(platform::plainTextType), platform::Bytes(text.begin(), text.end())},
                                                     {std::string(transientType), {}},
                                                     {std::string(concealedType), {}}}}});
    const auto ourChange = pasteboard.changeCount();
    // The user's contents come back however the step ends; if a newer run replaced this one first, its start
    // puts them back.
    pendingPasteboardRestore_ = [this, saved = std::move(saved), ourChange] { restorePasteboard(saved, ourChange); };
    return pause(100ms)
        .then(main_, [this] { return pasteKeystroke(); })
        // The application reads the pasteboard after the keystroke: an abort must not restore it under its feet.
        .then(main_, [this] { return settle(100ms); })
        .ensure(main_, [this] {
            if (auto restore = std::exchange(pendingPasteboardRestore_, nullptr)) restore();
        });
}

void MacroRunner::restorePasteboard(const SavedPasteboard& saved, std::int64_t changeCountOfOurWrite) {
    auto& pasteboard = services_.pasteboard;
    // Someone copied in the meantime: their contents are newer than the ones we kept.
    if (pasteboard.changeCount() != changeCountOfOurWrite) return;
    pasteboard.clearContents();
    if (saved && !saved->empty()) pasteboard.writeItems(*saved);
}

// --- Applications, scripts and shortcuts -------------------------------------------------------------------------

Promise<void> MacroRunner::executeActivateAppAction(const ActivateAppAction& action) {
    auto app = action.app();
    if (!app) return Promise<void>::rejected(unresolvable(localized("this step doesn't name an application."), false));
    return getRunningApplicationAndLaunchIfNecessary(*app).then(main_, [this](const platform::RunningApp& running) {
        if (running.localizedName && !running.localizedName->empty()) {
            auto& scripts = services_.appleScripts;
            // Reopening makes an application without windows open one; how that goes does not matter here.
            if (auto script = scripts.create("tell application " + appleScriptString(*running.localizedName) + " to reopen"))
                (void)scripts.execute(*script);
        }
        return activateApplication(running);
    });
}

Promise<void> MacroRunner::executeAppleScriptAction(const ExecuteAppleScriptAction& action) {
    auto& scripts = services_.appleScripts;
    auto script = scripts.create(action.scriptText());
    if (!script) return Promise<void>::rejected(unresolvable(localized("couldn't execute the AppleScript."), false));
    // The script's own brief message, when it gave one, follows the step's.
    auto failed = [](const std::optional<std::string>& brief, const std::string& withBrief, std::string withoutBrief) {
        return Promise<void>::rejected(
            unresolvable(brief ? Localizer::fill(withBrief, *brief) : std::move(withoutBrief), false));
    };
    if (auto compiled = scripts.compile(*script); !compiled)
        return failed(compiled.error().briefMessage, localized("the AppleScript didn't compile:\n\n%@"),
                      localized("the AppleScript didn't compile."));
    if (auto ran = scripts.execute(*script); !ran)
        return failed(ran.error().briefMessage, localized("an error occurred while running the AppleScript:\n\n%@"),
                      localized("an error occurred while running the AppleScript."));
    return Promise<void>::fulfilled();
}

Promise<void> MacroRunner::executeAppleShortcutAction(const ExecuteAppleShortcutAction& action) {
    const auto& name = action.shortcutName();
    if (!name) return Promise<void>::rejected(unresolvable(localized("you haven't selected a shortcut to run."), true));
    // Each word reaches the tool as one argument; no shell reads the name.
    if (!services_.processes.run({"shortcuts", "run", *name}))
        return Promise<void>::rejected(unresolvable("Failed to run shortcut \"" + *name + "\"", true));
    return Promise<void>::fulfilled();
}

Promise<void> MacroRunner::executeQuilloryMacroAction(const ExecuteQuilloryMacroAction& action) {
    const auto& id = action.macroID();
    if (!id) return Promise<void>::rejected(unresolvable(localized("you haven't selected a macro to run."), true));
    std::shared_ptr<Macro> found;
    for (auto& candidate : services_.storedMacros())
        if (candidate->id() == *id) {
            found = candidate;
            break;
        }
    if (!found) return Promise<void>::rejected(unresolvable(localized("the macro doesn't exist."), true));

    const auto tooDeep = [this] { return unresolvable(localized("this macro runs itself too deeply."), false); };
    if (nestingDepth_ >= maxNestingDepth) {
        nestedRunTooDeep_ = true;
        return Promise<void>::rejected(tooDeep());
    }

    auto [promise, resolver] = Promise<void>::pending();
    auto remembered = macro;
    macro = found;
    run(found, true, 0, true, [this, remembered, resolver, tooDeep] {
        macro = remembered;
        // "Stop Macro" in a prompt of the nested macro stops the whole run, as an abort does.
        const bool stopped = std::exchange(nestedRunStopped_, false);
        if (nestedRunTooDeep_)
            resolver.reject(tooDeep());
        else if (stopped || isAborted)
            resolver.reject(Failure::of(MacroAbortedError{}));
        else
            resolver.fulfill();
    });
    return promise;
}

// --- The key-press wait ------------------------------------------------------------------------------------------

// The chords that end the wait: Return with exactly Shift and Option, as the step's title names it, or with
// exactly Shift and Command.
const std::array<ModifierSet, 2>& keyPressWaitModifiers() {
    static const std::array<ModifierSet, 2> sets{ModifierSet{Modifier::shift, Modifier::alt},
                                                 ModifierSet{Modifier::shift, Modifier::command}};
    return sets;
}

Promise<void> MacroRunner::waitForKeyPress() {
    services_.sounds.play("Bottle");
    auto [promise, resolver] = Promise<void>::pending();
    auto keptModifiers = std::make_shared<ModifierSet>();
    auto removeCallback = services_.eventListener.addEventConsumingCallback(
        {SystemEventCategory::keyPress, SystemEventCategory::modifiersChanged},
        [this, keptModifiers, resolver](const std::shared_ptr<SystemEvent>& event) {
            if (auto* change = eventAs<ModifiersChangedSystemEvent>(event)) {
                *keptModifiers = change->activeModifiers;
                return EventConsumptionStatus::unconsumed;
            }
            auto* key = eventAs<KeystrokeSystemEvent>(event);
            const auto& ending = keyPressWaitModifiers();
            if (resolver.isPending() && key && key->key == KeyboardKey::returnKey &&
                std::find(ending.begin(), ending.end(), *keptModifiers) != ending.end()) {
                if (auto remove = std::exchange(removeCyborgContinuationEventListener, nullptr)) remove();
                resolver.fulfill();
                return EventConsumptionStatus::consumed;
            }
            return EventConsumptionStatus::unconsumed;
        });
    // Where keys must be named before they can be swallowed, the wait names its own, whatever the hotkeys are.
    auto nameSwallowable = services_.eventListener.swallowableKeysSetter();
    if (auto code = services_.keyboardLayout.codeForKeyName(rawValue(KeyboardKey::returnKey))) {
        std::vector<platform::KeyChord> chords;
        for (const auto& modifiers : keyPressWaitModifiers())
            chords.push_back({*code, eventFlagsWithoutDeviceBits(modifiers)});
        nameSwallowable(std::move(chords));
    }
    removeCyborgContinuationEventListener = [removeCallback = std::move(removeCallback),
                                             nameSwallowable = std::move(nameSwallowable)]() mutable {
        removeCallback();
        nameSwallowable({});
    };
    return abortable(promise);
}

} // namespace quillory
