#pragma once

#include "input/KeyboardShortcutAction.h"
#include "model/KeyboardKey.h"
#include "model/Modifier.h"

#include <vector>

namespace quillory {

// The global commands whose hotkey is this key with exactly these modifiers, in case order (the table's own
// order), so the recognizer and the conflict check name the same command.
std::vector<KeyboardShortcutAction> globalActionsWithHotkey(const GlobalKeyboardShortcuts& table, KeyboardKey key,
                                                            const ModifierSet& modifiers);

} // namespace quillory
