#include "app/StatusMenu.h"

#include "app/AppDelegate.h"
#include "model/Localized.h"
#include "model/Modifier.h"
#include "platform/KeyNames.h"
#include "platform/KeyboardLayout.h"

namespace quillory {

namespace {

using platform::MenuItem;
namespace id = statusMenuItem;

constexpr std::uint64_t cmd = platform::commandModifierFlag, shift = platform::shiftModifierFlag,
                        ctrl = platform::controlModifierFlag, alt = platform::optionModifierFlag;

MenuItem item(std::string_view itemId, std::string_view title, AppDelegate& delegate, void (AppDelegate::*action)(),
              platform::KeyEquivalent key = "", std::uint64_t mask = 0) {
    MenuItem made;
    made.id = std::string(itemId);
    made.title = localized(title);
    made.key = std::move(key);
    made.modifierMask = made.key.empty() ? 0 : mask;
    made.onSelect = [&delegate, action](const MenuItem&) { (delegate.*action)(); };
    return made;
}

MenuItem separator() {
    MenuItem made;
    made.separator = true;
    return made;
}

MenuItem submenu(std::string_view title, std::vector<MenuItem> items) {
    MenuItem made;
    made.id = std::string(title);
    made.title = localized(title);
    made.submenuTitle = made.title;
    made.submenuAutoenablesItems = false;
    made.submenu = std::move(items);
    return made;
}

// The key equivalent and modifiers of the item of that id from the hotkey table's entry for `action`; without an
// entry the item shows no shortcut, since none would work.
void applyHotkey(const GlobalKeyboardShortcuts& hotkeys, const KeyboardShortcutAction& action, std::string_view itemId,
                 std::optional<bool> enabled, const StatusMenuUpdate& update) {
    const auto found = hotkeys.find(action);
    const auto equivalent = found == hotkeys.end() ? MenuKeyEquivalent{} : menuKeyEquivalent(found->second);
    update(itemId, [&](MenuItem& item) {
        item.key = equivalent.key;
        item.modifierMask = equivalent.modifierMask;
        if (enabled) item.enabled = *enabled;
    });
}

} // namespace

MenuKeyEquivalent menuKeyEquivalent(const Keystroke& keystroke) {
    auto key = platform::keyEquivalentForKeyName(rawValue(keystroke.key));
    return {key.value_or(""), eventFlagsWithoutDeviceBits(keystroke.modifiers)};
}

void updateQuickLauncherMenuItem(const GlobalKeyboardShortcuts& hotkeys, const StatusMenuUpdate& update) {
    applyHotkey(hotkeys, command::ActivateQuickLauncher{}, id::openQuickLauncher, std::nullopt, update);
}

void updateRecordingMenuItems(const GlobalKeyboardShortcuts& hotkeys, bool hasLastRecordedMacro,
                              const StatusMenuUpdate& update) {
    applyHotkey(hotkeys, command::StartRecordingToScratch{}, id::recordNewMacro, std::nullopt, update);
    applyHotkey(hotkeys, command::RunLastRecordedMacro{}, id::runLastRecordedMacro, hasLastRecordedMacro, update);
    applyHotkey(hotkeys, command::RepeatLastRecordedMacro{}, id::repeatLastRecordedMacro, hasLastRecordedMacro, update);
}

platform::Menu makeStatusMenu(AppDelegate& d) {
    using A = AppDelegate;
    platform::Menu menu;
    menu.title = "Quillory";
    menu.autoenablesItems = false;

    MenuItem updates;
    updates.id = std::string(id::checkForUpdates);
    // Updates come with the package manager on Linux.
    updates.title = localized("Updates Come with Your Package Manager");
    updates.enabled = false;

    auto runLast = item(id::runLastRecordedMacro, "Run Last Recorded Macro", d, &A::handleRunLastRecordedMacro);
    auto repeatLast =
        item(id::repeatLastRecordedMacro, "Repeat Last Recorded Macro", d, &A::handleRepeatLastRecordedMacro);
    // Until the first recording there is nothing to run again.
    runLast.enabled = repeatLast.enabled = false;
    // The desktop's own chords: they act in every Quillory window, the editor page and its popovers included.
    auto undo = item(id::undo, "Undo", d, &A::handleUndo, "z", ctrl);
    auto redo = item(id::redo, "Redo", d, &A::handleRedo, "Z", ctrl | shift);
    undo.enabled = redo.enabled = false;

    menu.items = {
        item(id::about, "About Quillory", d, &A::handleAboutQuilloryClick),
        updates,
        separator(),
        item(id::openShortcutsEditor, "Open Quillory", d, &A::handleOpenShortcutsEditor, "o", cmd),
        item(id::openQuickLauncher, "Quick Launcher", d, &A::handleQuickLaunchMacro),
        separator(),
        item(id::newMacro, "New Macro", d, &A::handleNewMacro, "n", cmd),
        item(id::recordNewMacro, "Record New Macro", d, &A::handleStartRecordingMacro),
        runLast,
        repeatLast,
        separator(),
        item(id::startRecording, "Record Selected Macro", d, &A::handleStartRecording, "r", cmd),
        item(id::runMacro, "Run Selected Macro", d, &A::handleRunMacro, "\n", cmd),
        // With Option, as the header's Run button becomes Repeat: Shift is the run-last hotkey's.
        item(id::repeatMacro, "Repeat Selected Macro…", d, &A::handleRepeatMacro, "\n", cmd | alt),
        submenu("Edit Macro",
                {
                    undo,
                    redo,
                    separator(),
                    item(id::changeName, "Rename…", d, &A::handleChangeName),
                    item(id::editHotkey, "Edit Hotkey…", d, &A::handleEditHotkey),
                    item(id::duplicateMacro, "Duplicate", d, &A::handleDuplicateMacro, "d", cmd),
                    item(id::copyMacroURI, "Copy Macro URL", d, &A::handleCopyMacroURI),
                    item(id::moveMacroUp, "Move Up", d, &A::handleMoveMacroUp),
                    item(id::moveMacroDown, "Move Down", d, &A::handleMoveMacroDown),
                    item(id::deleteMacro, "Delete", d, &A::handleDeleteMacro, "\x08", cmd),
                    separator(),
                    item(id::filterMacros, "Find Macro…", d, &A::handleFilterMacros, "f", cmd),
                    item(id::selectNextMacro, "Select Next Macro", d, &A::handleSelectNextMacro,
                         platform::functionKeyCharacter(platform::downArrowFunctionKey), cmd),
                    item(id::selectPreviousMacro, "Select Previous Macro", d, &A::handleSelectPreviousMacro,
                         platform::functionKeyCharacter(platform::upArrowFunctionKey), cmd),
                }),
        submenu("Add Step",
                {
                    item(id::addTypeText, "Type Text", d, &A::handleAddTypeTextAction),
                    item(id::addPasteText, "Paste Text", d, &A::handleAddPasteTextAction),
                    item(id::addPressKey, "Press Key", d, &A::handleAddPressKeyAction),
                    item(id::addTypeDate, "Type Current Date", d, &A::handleAddTypeDateAction),
                    item(id::addClickOnElement, "Click on Element", d, &A::handleAddClickOnElementAction),
                    item(id::addWait, "Wait", d, &A::handleAddWaitAction),
                    item(id::addCyborgWait, "Pause until Key Press", d, &A::handleAddCyborgWaitAction),
                    item(id::addExecuteQuilloryMacro, "Run Another Macro", d, &A::handleAddExecuteQuilloryMacroAction),
                    item(id::insertAppleScript, "Run AppleScript", d, &A::handleInsertAppleScriptAction),
                    item(id::runAppleShortcut, "Run Apple Shortcut", d, &A::handleInsertAppleShortcutAction),
                }),
        submenu("Export",
                {
                    item(id::exportMacro, "Export Macro…", d, &A::handleExportMacro, "e", cmd),
                    item(id::exportAllMacros, "Export All Macros…", d, &A::handleExportAllMacros, "E", cmd),
                }),
        separator(),
        item(id::openPreferences, "Preferences…", d, &A::handleOpenPreferences, ",", cmd),
        item(id::installChromeExtension, "Install Chrome Extension", d, &A::handleInstallChromeExtension),
        item(id::installFirefoxExtension, "Install Firefox Extension", d, &A::handleInstallFirefoxExtension),
        item(id::createLogArchive, "Export Logs", d, &A::handleCreateLogArchive),
        item(id::signUpForNewsletter, "Sign Up for the Newsletter", d, &A::handleSignUpForNewsletterClick),
        item(id::showHelp, "Help", d, &A::handleShowHelp),
        separator(),
        item(id::quit, "Quit Quillory", d, &A::handleQuit, "q", cmd),
    };
    return menu;
}

} // namespace quillory
