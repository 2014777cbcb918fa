#include "input/GlobalShortcutRecognizer.h"

#include "input/ActiveTabURLTable.h"
#include "input/KeystrokeSystemEvent.h"
#include "model/AppScope.h"
#include "model/LogSink.h"
#include "model/Macro.h"
#include "platform/KeyboardLayout.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <unordered_set>

namespace quillory {

namespace {

constexpr std::uint32_t keyDownEventType = 10;

std::uint32_t modifierBits(const ModifierSet& modifiers) {
    std::uint32_t bits = 0;
    for (auto modifier : modifiers) bits |= 1u << static_cast<unsigned>(modifier);
    return bits;
}

std::uint32_t hotkeyIndexKey(KeyboardKey key, std::uint32_t modifiers) {
    return static_cast<std::uint32_t>(key) << 16 | modifiers;
}

} // namespace

std::vector<KeyboardShortcutAction> globalActionsWithHotkey(const GlobalKeyboardShortcuts& table, KeyboardKey key,
                                                            const ModifierSet& modifiers) {
    std::vector<KeyboardShortcutAction> matches;
    for (const auto& [action, keystroke] : table)
        if (keystroke.key == key && keystroke.modifiers == modifiers) matches.push_back(action);
    return matches;
}

bool hotkeyScopeMatches(const Macro& macro, std::string_view frontmostBundleIdentifier,
                        const ActiveTabURLTable& activeTabs) {
    const auto& scope = macro.keyboardShortcutScope.get();
    if (scope.isGlobal()) return true;
    if (const auto* app = scope.accessibilityApp()) return app->bundleIdentifier == frontmostBundleIdentifier;
    const auto browser = std::find_if(allExtensionSupportedBrowsers.begin(), allExtensionSupportedBrowsers.end(),
                                      [&](ExtensionSupportedBrowser candidate) {
                                          return applicationOf(candidate).bundleIdentifier == frontmostBundleIdentifier;
                                      });
    if (browser == allExtensionSupportedBrowsers.end()) return false;
    const auto url = activeTabs.activeTabURL(*browser);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return false;
    const auto host = websiteDomainOf(*url);
    return host && *host == *scope.websiteDomain();
}

GlobalShortcutRecognizer::GlobalShortcutRecognizer(Services services,
                                                   Publisher<std::vector<std::shared_ptr<Macro>>> macros,
                                                   std::function<void(const KeyboardShortcutAction&)> recognized)
    : onShortcutRecognized(std::move(recognized)), services_(std::move(services)),
      escapeKeyLastHitAt_(services_.clock.wallNow()), self_(std::make_shared<GlobalShortcutRecognizer*>(this)) {
    macroListSubscription_ =
        macros.subscribe([this](const std::vector<std::shared_ptr<Macro>>& list) { followMacros(list); });
}

GlobalShortcutRecognizer::~GlobalShortcutRecognizer() { *self_ = nullptr; }

void GlobalShortcutRecognizer::later(std::function<void(GlobalShortcutRecognizer&)> task) {
    services_.mainQueue.post([weak = std::weak_ptr(self_), task = std::move(task)] {
        if (auto self = weak.lock(); self && *self) task(**self);
    });
}

void GlobalShortcutRecognizer::followMacros(const std::vector<std::shared_ptr<Macro>>& macros) {
    macros_ = macros;
    hotkeySubscriptions_.clear();
    for (const auto& macro : macros_)
        if (macro) hotkeySubscriptions_ += macro->keyboardShortcut.publisher().subscribe([this](const auto&) { markIndexStale(); });
    markIndexStale();
}

// A burst of changes (a reload of every macro) costs one rebuild, on the next turn or at the next key-down.
void GlobalShortcutRecognizer::markIndexStale() {
    indexIsStale_ = true;
    if (rebuildIsPosted_) return;
    rebuildIsPosted_ = true;
    later([](GlobalShortcutRecognizer& self) {
        self.rebuildIsPosted_ = false;
        if (self.indexIsStale_) self.rebuildIndex();
    });
}

void GlobalShortcutRecognizer::rebuildIndex() {
    HotkeyIndex index;
    std::unordered_set<Uuid> seen;
    for (std::size_t position = 0; position < macros_.size(); ++position) {
        const auto& macro = macros_[position];
        // Positions are looked up by id, so only the first macro with an id has a place in the precedence.
        if (!macro || !seen.insert(macro->id()).second) continue;
        const auto& hotkey = macro->keyboardShortcut.get();
        if (!hotkey) continue;
        index[hotkeyIndexKey(hotkey->key, modifierBits(hotkey->modifiers))].push_back(
            {macro, static_cast<std::int64_t>(position)});
    }
    hotkeyIndex_ = std::move(index);
    indexIsStale_ = false;
    nameSwallowableKeys();
}

void GlobalShortcutRecognizer::nameSwallowableKeys() {
    if (setSwallowableKeys_ && layout_) setSwallowableKeys_(swallowableKeys(*layout_));
}

std::vector<platform::KeyChord> GlobalShortcutRecognizer::swallowableKeys(const platform::KeyboardLayout& layout) const {
    std::vector<platform::KeyChord> chords;
    auto add = [&](KeyboardKey key, const ModifierSet& modifiers) {
        const auto code = layout.codeForKeyName(rawValue(key));
        if (!code) return;
        const platform::KeyChord chord{*code, eventFlagsWithoutDeviceBits(modifiers)};
        if (std::find(chords.begin(), chords.end(), chord) == chords.end()) chords.push_back(chord);
    };
    add(KeyboardKey::escape, {});
    for (const auto& [action, keystroke] : services_.globalKeyboardShortcuts()) add(keystroke.key, keystroke.modifiers);
    for (const auto& [indexKey, candidates] : hotkeyIndex_) {
        const auto& hotkey = candidates.front().macro->keyboardShortcut.get();
        if (hotkey) add(hotkey->key, hotkey->modifiers);
    }
    return chords;
}

EventConsumptionStatus GlobalShortcutRecognizer::handle(const SystemEvent& record) {
    if (const auto* key = eventAs<KeystrokeSystemEvent>(&record); key && key->eventType == keyDownEventType) {
        if (key->key == KeyboardKey::escape && currentModifiers_.empty()) return handleEscape(*key);
        auto matches = globalActionsWithHotkey(services_.globalKeyboardShortcuts(), key->key, currentModifiers_);
        if (!matches.empty()) {
            auto first = matches.front();
            later([first = std::move(first), matches = std::move(matches)](GlobalShortcutRecognizer& self) {
                self.dispatch(first, matches);
            });
            return EventConsumptionStatus::consumed;
        }
        return handleMacroHotkey(*key);
    }
    if (const auto* modifiers = eventAs<ModifiersChangedSystemEvent>(&record)) {
        currentModifiers_ = modifiers->activeModifiers;
        currentModifiers_.erase(Modifier::capsLock);
        currentModifierBits_ = modifierBits(currentModifiers_);
    }
    return EventConsumptionStatus::unconsumed;
}

EventConsumptionStatus GlobalShortcutRecognizer::handleMacroHotkey(const KeystrokeSystemEvent& record) {
    if (indexIsStale_) rebuildIndex();
    // The index answers first: asking for the frontmost application copies its texts, and most keys are no hotkey.
    const auto found = hotkeyIndex_.find(hotkeyIndexKey(record.key, currentModifierBits_));
    if (found == hotkeyIndex_.end()) return EventConsumptionStatus::unconsumed;
    const auto frontmost = services_.workspace.frontmostApplication();
    if (!frontmost || !frontmost->bundleId) return EventConsumptionStatus::unconsumed;

    const IndexedMacro* best = nullptr;
    std::optional<ShortcutMatchSortKey> bestKey;
    for (const auto& candidate : found->second) {
        if (!hotkeyScopeMatches(*candidate.macro, *frontmost->bundleId, services_.activeTabs)) continue;
        ShortcutMatchSortKey key{candidate.macro->keyboardShortcutScope.get(), candidate.position};
        if (!best || shortcutMatchSortsBefore(key, *bestKey)) {
            best = &candidate;
            bestKey = std::move(key);
        }
    }
    if (!best) return EventConsumptionStatus::unconsumed;

    const auto& macro = *best->macro;
    later([id = macro.id()](GlobalShortcutRecognizer& self) {
        if (self.onShortcutRecognized) self.onShortcutRecognized(command::RunMacro{id});
    });
    services_.log.log("Macro hotkey recognized: " + macro.id().string() + " \"" + macro.name.get() +
                          "\". Event: " + std::string(rawValue(record.key)) + ", " + modifierSetDebugText(currentModifiers_),
                      true);
    return EventConsumptionStatus::consumed;
}

EventConsumptionStatus GlobalShortcutRecognizer::handleEscape(const KeystrokeSystemEvent& record) {
    const bool active = services_.isRecording() || services_.isRunning();
    if (active) {
        const auto distance = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::abs(record.timestamp() - escapeKeyLastHitAt_));
        if (distance < doubleEscapeInterval) {
            later([](GlobalShortcutRecognizer& self) {
                if (!self.onShortcutRecognized) return;
                self.onShortcutRecognized(command::Abort{});
                self.onShortcutRecognized(command::StopRecording{});
            });
            return EventConsumptionStatus::consumed;
        }
    }
    escapeKeyLastHitAt_ = record.timestamp();
    return EventConsumptionStatus::unconsumed;
}

void GlobalShortcutRecognizer::dispatch(const KeyboardShortcutAction& action,
                                        const std::vector<KeyboardShortcutAction>& matches) {
    if (action.is<command::StartRecordingToScratch>() && services_.logUsageEvent)
        services_.logUsageEvent("startRecordingToScratch", {{"source", "global keyboard shortcut"}});
    if (!onShortcutRecognized) return;
    auto has = [&](const KeyboardShortcutAction& wanted) {
        return std::find(matches.begin(), matches.end(), wanted) != matches.end();
    };
    if (has(command::StopRecording{}) && has(command::StartRecordingToScratch{}))
        onShortcutRecognized(command::StopRecordingOrStartRecordingToScratch{});
    else
        onShortcutRecognized(action);
}

EventCallbackRemover GlobalShortcutRecognizer::registerWith(SystemEventListener& listener,
                                                            const platform::KeyboardLayout& layout) {
    auto removeCallback = listener.addEventConsumingCallback(
        {SystemEventCategory::keyPress, SystemEventCategory::modifiersChanged},
        [weak = std::weak_ptr(self_)](const std::shared_ptr<SystemEvent>& record) {
            auto self = weak.lock();
            if (!self || !*self || !record) return EventConsumptionStatus::unconsumed;
            return (*self)->handle(*record);
        });
    layout_ = &layout;
    setSwallowableKeys_ = listener.swallowableKeysSetter();
    // Keys must be named before their first press, so a stale index is rebuilt now rather than at that press.
    if (indexIsStale_)
        rebuildIndex();
    else
        nameSwallowableKeys();
    const auto registration = ++lastRegistration_;
    return [weak = std::weak_ptr(self_), registration, setter = setSwallowableKeys_,
            removeCallback = std::move(removeCallback), done = false]() mutable {
        if (std::exchange(done, true)) return;
        removeCallback();
        setter({});
        auto self = weak.lock();
        if (!self || !*self || (*self)->lastRegistration_ != registration) return;
        (*self)->setSwallowableKeys_ = nullptr;
        (*self)->layout_ = nullptr;
    };
}

} // namespace quillory
