#pragma once

#include "core/Subject.h"
#include "input/HotkeyConflict.h"
#include "input/KeyboardShortcutAction.h"
#include "model/Macro.h"
#include "platform/Menus.h"
#include "platform/ViewTree.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// One row of the sidebar's macro list: the name, and for a macro with a hotkey a second line with a conflict
// sign, the modifier symbols, the key and the scope; whatever the search text matched is drawn in yellow and
// underlined. A right click opens the row's context menu. The list handles the primary click.
struct MacroListRow {
    std::shared_ptr<Macro> macro;
    bool isSelected = false;
    std::function<void()> onDelete;
    std::string filterText;

    // What the row reads and where its menu's commands go.
    Subject<KeyboardShortcutAction>* commands = nullptr;
    GlobalKeyboardShortcuts globalShortcuts;
    // The store's macros, one list shared by every row of a render rather than a copy each.
    std::shared_ptr<const std::vector<std::shared_ptr<Macro>>> storeMacros;
    platform::Menus* menus = nullptr;
    platform::ViewRef view;

    // One run of the hotkey line's text, with whether the search matched it.
    struct Run {
        std::string text;
        bool matched = false;
        friend bool operator==(const Run&, const Run&) = default;
    };

    static constexpr double heightWithoutHotkey = 28;
    static constexpr double heightWithHotkey = 48;

    // One run per modifier, in display order, Fn left out for F1 to F20.
    std::vector<Run> modifiersText() const;
    Run keyText() const;
    // " in Safari", none for a global scope or a macro without hotkey.
    std::optional<std::string> scopeText() const;
    std::optional<HotkeyConflictType> conflict() const;

    platform::Menu menuItems() const;
    void sendMacroCommand(KeyboardShortcutAction command) const;

    // Ids: "macroRow" (the base), "macroRowName", "macroRowConflict", "macroRowModifiers", "macroRowKey",
    // "macroRowScope"; a row in a list gets the macro's id after a "#" from the list.
    platform::ViewNode render() const;
};

} // namespace quillory
