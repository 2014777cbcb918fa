#pragma once

#include "input/KeyboardShortcutAction.h"

#include <memory>
#include <string>
#include <utility>
#include <variant>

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

} // namespace quillory
