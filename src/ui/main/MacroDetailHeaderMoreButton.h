#pragma once

#include "model/Modifier.h"
#include "model/NewActionType.h"
#include "platform/InputState.h"
#include "platform/Menus.h"
#include "platform/ViewTree.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace quillory {

// The header's "More" button: an icon above the word "More" that opens a menu, built anew at every opening, with
// everything the user can do to the macro besides recording and running it. Each choice calls one of the
// callbacks the header gave it; the button itself changes nothing.
struct MacroDetailHeaderMoreButton {
    bool shouldResizeWindowsBeforeActions = false;
    // Absent: the first option cannot be chosen.
    std::function<void(bool)> onChangeShouldResizeWindows;
    bool shouldConvertAllClicksToCoordinate = false;
    std::function<void(bool)> onChangeShouldConvertAllClicksToCoordinate;
    std::function<void(NewActionType)> onAddAction;
    std::function<void()> onRepeatMacro;
    std::function<void()> onExportMacro;
    std::function<void()> onCopyMacroURL;
    std::function<void()> onDuplicateMacro;
    std::function<void()> onDelete;

    // Where the menu opens and what it asks of the desktop.
    platform::Menus* menus = nullptr;
    platform::ViewRef view;
    const platform::InputState* input = nullptr;
    // Whether the Shortcuts command-line tool is there, asked at every opening.
    std::function<bool()> shortcutsToolInstalled;
    // The pointer entered (true) or left the button; the owner keeps the hover look.
    std::function<void(bool)> onHover;
    // The button's height: a left click opens the menu 8 points below its lower edge.
    double height = 40;

    // What an item stands for, carried as its represented object.
    struct ToggleShouldResizeWindows {};
    struct ToggleShouldConvertAllClicksToCoordinate {};
    struct RepeatMacro {};
    struct Export {};
    struct CopyMacroURL {};
    struct DuplicateMacro {};
    struct Delete {};
    using MenuItemAction = std::variant<NewActionType, ToggleShouldResizeWindows, ToggleShouldConvertAllClicksToCoordinate,
                                        RepeatMacro, Export, CopyMacroURL, DuplicateMacro, Delete>;

    platform::Menu makeMenu() const;
    // The choice of an item: nothing for an item that carries no action.
    void handleMenuItem(const platform::MenuItem& item) const;
    // A left click with these modifiers held: none opens the menu below the button, exactly Control opens it at
    // the pointer, anything else opens nothing.
    void showMenu(const ModifierSet& held, const platform::LocalEvent& event) const;
    void showContextMenu(const platform::LocalEvent& event) const;

    // The icon and the label in their normal or hover look.
    platform::ViewNode render(bool isHovered = false) const;
};

} // namespace quillory
