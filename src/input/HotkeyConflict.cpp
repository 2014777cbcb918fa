#include "input/HotkeyConflict.h"

#include "core/Localizer.h"
#include "input/GlobalShortcutRecognizer.h"
#include "model/Localized.h"
#include "model/Macro.h"

namespace quillory {

std::string globalActionPhrase(const KeyboardShortcutAction& action) {
    using namespace command;
    if (action.is<StartRecordingToScratch>()) return localized("quick record a new macro");
    if (action.is<StopRecording>()) return localized("stop recording");
    if (action.is<StopRecordingOrStartRecordingToScratch>()) return localized("quick record a new macro and stop recording");
    if (action.is<RunLastRecordedMacro>()) return localized("run the last recorded macro");
    if (action.is<RepeatLastRecordedMacro>()) return localized("repeat the last recorded macro");
    if (action.is<ActivateQuickLauncher>()) return localized("activate the quick launcher");
    return localized("perform an action");
}

std::optional<HotkeyConflictType> hotkeyConflict(const Macro& macro, const GlobalKeyboardShortcuts& globalTable,
                                                 const std::vector<std::shared_ptr<Macro>>& storeMacros) {
    const auto& hotkey = macro.keyboardShortcut.get();
    if (!hotkey) return std::nullopt;
    if (auto matches = globalActionsWithHotkey(globalTable, hotkey->key, hotkey->modifiers); !matches.empty())
        return HotkeyConflictType(HotkeyConflictType::OverriddenByGlobalAction{matches.front()});

    const auto ownKey = macro.shortcutMatchSortKey(storeMacros);
    const auto& ownScope = macro.keyboardShortcutScope.get();
    for (const auto& other : storeMacros) {
        if (!other || other->id() == macro.id()) continue;
        const auto& otherHotkey = other->keyboardShortcut.get();
        if (!otherHotkey || otherHotkey->key != hotkey->key || otherHotkey->modifiers != hotkey->modifiers) continue;
        const auto& otherScope = other->keyboardShortcutScope.get();
        if (!shortcutMatchOrder(other->shortcutMatchSortKey(storeMacros), ownKey)) continue;
        // A scoped macro does not shadow a global one, nor a website scope an application scope: each runs
        // where the other does not apply.
        if (!otherScope.isGlobal() && ownScope.isGlobal()) continue;
        if (otherScope.isWebsite() && ownScope.isApp()) continue;
        return HotkeyConflictType(HotkeyConflictType::OverriddenByMacro{other});
    }
    return std::nullopt;
}

} // namespace quillory
