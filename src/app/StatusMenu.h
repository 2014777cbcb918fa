#pragma once

#include "input/KeyboardShortcutAction.h"
#include "model/Keystroke.h"
#include "platform/Menus.h"

#include <functional>
#include <optional>
#include <string_view>

namespace quillory {

class AppDelegate;

// The ids of the status menu's items: the names of the delegate's outlets, and of the actions for the others.
namespace statusMenuItem {
inline constexpr std::string_view about = "handleAboutQuilloryClick";
inline constexpr std::string_view checkForUpdates = "checkForUpdatesMenuItem";
inline constexpr std::string_view newMacro = "handleNewMacro";
inline constexpr std::string_view recordNewMacro = "recordNewMacroMenuItem";
inline constexpr std::string_view startRecording = "handleStartRecording";
inline constexpr std::string_view runMacro = "handleRunMacro";
inline constexpr std::string_view repeatMacro = "handleRepeatMacro";
inline constexpr std::string_view runLastRecordedMacro = "runLastRecordedMacroMenuItem";
inline constexpr std::string_view repeatLastRecordedMacro = "repeatLastRecordedMacroMenuItem";
inline constexpr std::string_view openQuickLauncher = "openQuickLauncherMenuItem";
inline constexpr std::string_view undo = "undoMenuItem";
inline constexpr std::string_view redo = "redoMenuItem";
inline constexpr std::string_view changeName = "handleChangeName";
inline constexpr std::string_view editHotkey = "handleEditHotkey";
inline constexpr std::string_view duplicateMacro = "handleDuplicateMacro";
inline constexpr std::string_view copyMacroURI = "handleCopyMacroURI";
inline constexpr std::string_view moveMacroUp = "handleMoveMacroUp";
inline constexpr std::string_view moveMacroDown = "handleMoveMacroDown";
inline constexpr std::string_view deleteMacro = "handleDeleteMacro";
inline constexpr std::string_view filterMacros = "handleFilterMacros";
inline constexpr std::string_view selectNextMacro = "selectNextMacroMenuItem";
inline constexpr std::string_view selectPreviousMacro = "selectPreviousMacroMenuItem";
inline constexpr std::string_view exportMacro = "handleExportMacro";
inline constexpr std::string_view exportAllMacros = "handleExportAllMacros";
inline constexpr std::string_view addTypeText = "handleAddTypeTextAction";
inline constexpr std::string_view addPasteText = "handleAddPasteTextAction";
inline constexpr std::string_view addPressKey = "handleAddPressKeyAction";
inline constexpr std::string_view addTypeDate = "handleAddTypeDateAction";
inline constexpr std::string_view insertAppleScript = "handleInsertAppleScriptAction";
inline constexpr std::string_view addWait = "handleAddWaitAction";
inline constexpr std::string_view runAppleShortcut = "runAppleShortcutMenuItem";
inline constexpr std::string_view addExecuteQuilloryMacro = "handleAddExecuteQuilloryMacroAction";
inline constexpr std::string_view addCyborgWait = "handleAddCyborgWaitAction";
inline constexpr std::string_view addClickOnElement = "handleAddClickOnElementAction";
inline constexpr std::string_view openShortcutsEditor = "handleOpenShortcutsEditor";
inline constexpr std::string_view openPreferences = "handleOpenPreferences";
inline constexpr std::string_view installChromeExtension = "handleInstallChromeExtension";
inline constexpr std::string_view installFirefoxExtension = "handleInstallFirefoxExtension";
inline constexpr std::string_view createLogArchive = "handleCreateLogArchive";
inline constexpr std::string_view signUpForNewsletter = "signUpForNewsletterMenuItem";
inline constexpr std::string_view showHelp = "handleShowHelp";
inline constexpr std::string_view quit = "handleQuit";
} // namespace statusMenuItem

// The status menu with every item bound to its action of the delegate. The menu enables its items itself: the
// last-recorded-macro items and Undo and Redo follow the program's state.
platform::Menu makeStatusMenu(AppDelegate& delegate);

// A hotkey as a menu item's key equivalent and modifier mask; the key is empty (no key equivalent) when the
// hotkey's key has no key-equivalent character.
struct MenuKeyEquivalent {
    platform::KeyEquivalent key;
    std::uint64_t modifierMask = 0;
    friend bool operator==(const MenuKeyEquivalent&, const MenuKeyEquivalent&) = default;
};
MenuKeyEquivalent menuKeyEquivalent(const Keystroke& keystroke);

// Changes one item of the status menu, where it stands (in `menu`, and in the status item once there is one).
using StatusMenuUpdate = std::function<void(std::string_view id, const std::function<void(platform::MenuItem&)>&)>;

// The quick launcher's item from the global hotkey table; an item without a hotkey entry is left as it is.
void updateQuickLauncherMenuItem(const GlobalKeyboardShortcuts& hotkeys, const StatusMenuUpdate& update);
// The record-new, run-last and repeat-last items; the last two are enabled exactly when a last recorded macro exists.
void updateRecordingMenuItems(const GlobalKeyboardShortcuts& hotkeys, bool hasLastRecordedMacro,
                              const StatusMenuUpdate& update);

} // namespace quillory
