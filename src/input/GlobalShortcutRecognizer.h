#pragma once

#include "core/Clock.h"
#include "core/Queue.h"
#include "core/Subject.h"
#include "core/Subscription.h"
#include "core/SubscriptionSet.h"
#include "input/KeyboardShortcutAction.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/SystemEvent.h"
#include "input/SystemEventListener.h"
#include "model/KeyboardKey.h"
#include "model/Modifier.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillory {

class ActiveTabURLTable;
class LogSink;
class Macro;

namespace platform {
class KeyboardLayout;
class Workspace;
} // namespace platform

// Turns key presses anywhere in the system into commands: a double Escape while recording or running aborts, the
// global commands' hotkeys, then the macros' hotkeys with their scopes (website, then application, then global,
// then list order). It decides inside the key tap, so a key that is no hotkey costs one table walk and one index
// look-up, without allocating; a recognized key-down is swallowed (its key-up never is) and the command arrives on
// a later turn of the main queue. Main thread only.
class GlobalShortcutRecognizer {
public:
    using UsageEventProperties = std::vector<std::pair<std::string, std::string>>;

    // What the recognizer reads of the layers above it.
    struct Services {
        Queue& mainQueue;
        const Clock& clock;
        platform::Workspace& workspace;
        LogSink& log;
        const ActiveTabURLTable& activeTabs;
        // The global hotkey table as stored now, asked on every key-down.
        std::function<const GlobalKeyboardShortcuts&()> globalKeyboardShortcuts;
        // The store's recording flag and the macro runner's running flag.
        std::function<bool()> isRecording;
        std::function<bool()> isRunning;
        // One usage event; sends nothing unless the user allowed usage data.
        std::function<void(std::string_view name, const UsageEventProperties& properties)> logUsageEvent = {};
    };

    // Escape presses closer than this to the remembered one abort.
    static constexpr std::chrono::milliseconds doubleEscapeInterval{500};

    // `macros` gives the store's macro list now and after every change; the hotkey index follows it and every
    // macro's hotkey.
    GlobalShortcutRecognizer(Services services, Publisher<std::vector<std::shared_ptr<Macro>>> macros,
                             std::function<void(const KeyboardShortcutAction&)> onShortcutRecognized);
    ~GlobalShortcutRecognizer();
    GlobalShortcutRecognizer(const GlobalShortcutRecognizer&) = delete;
    GlobalShortcutRecognizer& operator=(const GlobalShortcutRecognizer&) = delete;

    std::function<void(const KeyboardShortcutAction&)> onShortcutRecognized;
    SystemTime escapeKeyLastHitAt() const { return escapeKeyLastHitAt_; }
    // Without Caps Lock.
    const ModifierSet& currentModifiers() const { return currentModifiers_; }

    EventConsumptionStatus handle(const SystemEvent& record);
    EventConsumptionStatus handleEscape(const KeystrokeSystemEvent& record);
    void dispatch(const KeyboardShortcutAction& action, const std::vector<KeyboardShortcutAction>& matches);

    // A consuming callback for key presses and modifier changes. The registration lasts as long as both do. While
    // it lasts, the listener is told the key presses the recognizer may swallow (Escape, the global commands' and
    // the macros' hotkeys, by their codes in `layout`) whenever the hotkey index is rebuilt.
    EventCallbackRemover registerWith(SystemEventListener& listener, const platform::KeyboardLayout& layout);
    // The global hotkey table is asked on every key-down, but the keys named to the listener follow it only once
    // told of a change.
    void globalKeyboardShortcutsChanged() { markIndexStale(); }
    // The key presses the recognizer may swallow now, each once, in no particular order.
    std::vector<platform::KeyChord> swallowableKeys(const platform::KeyboardLayout& layout) const;

private:
    struct IndexedMacro {
        std::shared_ptr<Macro> macro;
        std::int64_t position = 0;
    };
    using HotkeyIndex = std::unordered_map<std::uint32_t, std::vector<IndexedMacro>>;

    void followMacros(const std::vector<std::shared_ptr<Macro>>& macros);
    void markIndexStale();
    void rebuildIndex();
    void nameSwallowableKeys();
    EventConsumptionStatus handleMacroHotkey(const KeystrokeSystemEvent& record);
    void later(std::function<void(GlobalShortcutRecognizer&)> task);

    Services services_;
    SystemTime escapeKeyLastHitAt_;
    ModifierSet currentModifiers_;
    std::uint32_t currentModifierBits_ = 0;

    std::vector<std::shared_ptr<Macro>> macros_;
    HotkeyIndex hotkeyIndex_;
    bool indexIsStale_ = true;
    bool rebuildIsPosted_ = false;
    Subscription macroListSubscription_;
    SubscriptionSet hotkeySubscriptions_;
    // Set while registered with a listener.
    const platform::KeyboardLayout* layout_ = nullptr;
    std::function<void(std::vector<platform::KeyChord>)> setSwallowableKeys_;
    std::uint64_t lastRegistration_ = 0;
    std::shared_ptr<GlobalShortcutRecognizer*> self_;
};

// The global commands whose hotkey is this key with exactly these modifiers, in case order (the table's own
// order), so the recognizer and the conflict check name the same command. Allocates only when one matches.
std::vector<KeyboardShortcutAction> globalActionsWithHotkey(const GlobalKeyboardShortcuts& table, KeyboardKey key,
                                                            const ModifierSet& modifiers);

// Whether the macro's hotkey scope applies with this frontmost application: always for global; for an application,
// when it is that one; for a website, when the frontmost browser's active tab is on http or https at exactly that
// host, a leading "www." aside.
bool hotkeyScopeMatches(const Macro& macro, std::string_view frontmostBundleIdentifier,
                        const ActiveTabURLTable& activeTabs);

} // namespace quillory
