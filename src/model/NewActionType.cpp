#include "model/NewActionType.h"

#include "platform/ProcessRunner.h"

#include <algorithm>
#include <chrono>

namespace quillory {

ActionType actionType(NewActionType type) {
    switch (type) {
    case NewActionType::typedText: return ActionType::typedText;
    case NewActionType::pasteText: return ActionType::paste;
    case NewActionType::keystroke: return ActionType::systemKeystroke;
    case NewActionType::click: return ActionType::systemClick;
    case NewActionType::insertDate: return ActionType::insertDate;
    case NewActionType::manualWait: return ActionType::manualWait;
    case NewActionType::executeAppleScript: return ActionType::executeAppleScript;
    case NewActionType::executeAppleShortcut: return ActionType::executeAppleShortcut;
    case NewActionType::executeQuilloryMacro: return ActionType::executeQuilloryMacro;
    case NewActionType::cyborgWait: return ActionType::cyborgWait;
    }
    return ActionType::typedText;
}

std::string_view menuLabel(NewActionType type) {
    switch (type) {
    case NewActionType::typedText: return "Type Text";
    case NewActionType::pasteText: return "Paste Text";
    case NewActionType::keystroke: return "Press Key";
    case NewActionType::click: return "Click on Element...";
    case NewActionType::insertDate: return "Type Current Date";
    case NewActionType::manualWait: return "Wait";
    case NewActionType::executeAppleScript: return "Run AppleScript";
    case NewActionType::executeAppleShortcut: return "Run Apple Shortcut...";
    case NewActionType::executeQuilloryMacro: return "Run Quillory Macro...";
    case NewActionType::cyborgWait: return "Pause until Key Press";
    }
    return {};
}

std::vector<NewActionMenuItem> newActionMenuItems(bool shortcutsToolInstalled,
                                                  std::optional<NewActionPosition> position) {
    struct Slot {
        NewActionType type;
        bool separatorBefore;
    };
    static constexpr std::array<Slot, 10> order{{
        {NewActionType::typedText, false},
        {NewActionType::pasteText, false},
        {NewActionType::insertDate, false},
        {NewActionType::keystroke, false},
        {NewActionType::click, false},
        {NewActionType::manualWait, true},
        {NewActionType::cyborgWait, false},
        {NewActionType::executeAppleScript, true},
        {NewActionType::executeAppleShortcut, false},
        {NewActionType::executeQuilloryMacro, false},
    }};
    std::vector<NewActionMenuItem> items;
    for (const Slot& slot : order) {
        if (slot.type == NewActionType::executeAppleShortcut && !shortcutsToolInstalled) continue;
        items.push_back(NewActionMenuItem{std::string(menuLabel(slot.type)), slot.type, position, slot.separatorBefore});
    }
    return items;
}

std::array<NewActionSubmenu, 2> stepContextAddActionMenus(bool shortcutsToolInstalled) {
    return {{
        {"Add action above...", "Add action above...", newActionMenuItems(shortcutsToolInstalled, NewActionPosition::above)},
        {"Add action below...", "Add action below...", newActionMenuItems(shortcutsToolInstalled, NewActionPosition::below)},
    }};
}

NewActionSubmenu macroHeaderAddActionMenu(bool shortcutsToolInstalled) {
    return {"Add Action", "Add action...", newActionMenuItems(shortcutsToolInstalled)};
}

bool isShortcutsToolInstalled(platform::ProcessRunner& runner) {
    // A presence check runs on the main thread, so it must not hang there; past the limit the tool counts as missing.
    auto lines = platform::outputLines(runner, {"which", "shortcuts"}, std::chrono::seconds(5));
    if (!lines) return false;
    return std::any_of(lines->begin(), lines->end(), [](const std::string& line) { return !line.empty(); });
}

} // namespace quillory
