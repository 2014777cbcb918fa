#pragma once

// Test support without a test framework, so the hotkey benchmark can use it too: macros with hotkeys.

#include "core/ManualRunLoop.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <memory>
#include <optional>
#include <string>

namespace quillory::testing {

// Makes macros on a loop of its own.
class HotkeyMacros {
public:
    std::shared_ptr<Macro> macro(std::string name, std::optional<Keystroke> hotkey, AppScope scope = AppScope::global()) {
        auto made = Macro::make(context_, std::move(name), {}, 1);
        made->keyboardShortcut.silentSet(std::move(hotkey));
        made->keyboardShortcutScope.silentSet(std::move(scope));
        return made;
    }

    ManualRunLoop loop;

private:
    CountingSaver saver_;
    UndoManager undo_{loop};
    MacroContext context_{loop, saver_, undo_};
};

inline Keystroke hotkey(KeyboardKey key, ModifierSet modifiers) { return Keystroke{key, std::move(modifiers)}; }

} // namespace quillory::testing
