#pragma once

#include "input/HotkeyConflictType.h"
#include "input/KeyboardShortcutAction.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillory {

class Macro;

// None when the macro has no hotkey or its hotkey works. A global command wins over any macro; of the macros, only
// an earlier one with the same scope shadows it (a macro not in the list stands after every listed one).
std::optional<HotkeyConflictType> hotkeyConflict(const Macro& macro, const GlobalKeyboardShortcuts& globalTable,
                                                 const std::vector<std::shared_ptr<Macro>>& storeMacros);

// What a global command does, as the conflict sentence names it, localized.
std::string globalActionPhrase(const KeyboardShortcutAction& action);

} // namespace quillory
