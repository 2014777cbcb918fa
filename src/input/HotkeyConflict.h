#pragma once

#include "input/KeyboardShortcutAction.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillory {

class Macro;

// Why a macro's hotkey never runs it.
class HotkeyConflictType {
public:
    // An earlier macro with the same hotkey in the same scope.
    struct OverriddenByMacro {
        std::shared_ptr<Macro> macro;
    };
    // A global command with the same hotkey.
    struct OverriddenByGlobalAction {
        KeyboardShortcutAction action;
    };
    using Value = std::variant<OverriddenByMacro, OverriddenByGlobalAction>;

    HotkeyConflictType(Value value) : value_(std::move(value)) {}
    const Value& value() const { return value_; }

    // The sentence shown to the user, localized.
    std::string message() const;

private:
    Value value_;
};

// None when the macro has no hotkey or its hotkey works. A global command wins over any macro; of the macros, only
// an earlier one with the same scope shadows it (a macro not in the list stands after every listed one).
std::optional<HotkeyConflictType> hotkeyConflict(const Macro& macro, const GlobalKeyboardShortcuts& globalTable,
                                                 const std::vector<std::shared_ptr<Macro>>& storeMacros);

// What a global command does, as the conflict sentence names it, localized.
std::string globalActionPhrase(const KeyboardShortcutAction& action);

} // namespace quillory
