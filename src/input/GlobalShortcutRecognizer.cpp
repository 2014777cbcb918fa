#include "input/GlobalShortcutRecognizer.h"

namespace quillory {

std::vector<KeyboardShortcutAction> globalActionsWithHotkey(const GlobalKeyboardShortcuts& table, KeyboardKey key,
                                                            const ModifierSet& modifiers) {
    std::vector<KeyboardShortcutAction> matches;
    for (const auto& [action, keystroke] : table)
        if (keystroke.key == key && keystroke.modifiers == modifiers) matches.push_back(action);
    return matches;
}

} // namespace quillory
