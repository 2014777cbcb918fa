#pragma once

#include "model/ActionType.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

namespace platform {
class ProcessRunner;
}

// The kinds of step a user can add by hand. Never stored or sent.
enum class NewActionType : std::uint8_t {
    typedText,
    pasteText,
    keystroke,
    click,
    insertDate,
    manualWait,
    executeAppleScript,
    executeAppleShortcut,
    executeQuilloryMacro,
    cyborgWait,
};

// Where a new step goes relative to the step it is added next to.
enum class NewActionPosition : std::uint8_t { above, below };

// The tag of the step a kind creates.
ActionType actionType(NewActionType type);
// The plain (not localized) menu label, "Type Text" … "Pause until Key Press".
std::string_view menuLabel(NewActionType type);

struct NewActionMenuItem {
    std::string title;
    NewActionType type;
    std::optional<NewActionPosition> position;  // none in the macro header's menu
    bool separatorBefore = false;

    friend bool operator==(const NewActionMenuItem&, const NewActionMenuItem&) = default;
};

// An entry whose submenu lists the kinds.
struct NewActionSubmenu {
    std::string entryTitle;
    std::string submenuTitle;
    std::vector<NewActionMenuItem> items;
};

// The kinds in menu order; the Apple Shortcut entry only when the shortcuts tool is installed.
std::vector<NewActionMenuItem> newActionMenuItems(bool shortcutsToolInstalled,
                                                  std::optional<NewActionPosition> position = std::nullopt);
// A step's context menu: "Add action above..." and "Add action below...".
std::array<NewActionSubmenu, 2> stepContextAddActionMenus(bool shortcutsToolInstalled);
// The macro header's "More" menu: "Add Action" with the submenu "Add action...".
NewActionSubmenu macroHeaderAddActionMenu(bool shortcutsToolInstalled);

// Runs `which shortcuts`: installed when it prints a non-empty line.
bool isShortcutsToolInstalled(platform::ProcessRunner& runner);

} // namespace quillory
