#pragma once

#include "app/AppContext.h"
#include "app/StatusMenu.h"
#include "core/Subject.h"
#include "core/Subscription.h"
#include "core/SubscriptionSet.h"
#include "input/ThemeChangeListener.h"
#include "model/NewActionType.h"
#include "platform/Telemetry.h"
#include "platform/Menus.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"
#include "platform/Types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class MainWindowController;

// The program's delegate: its start-up, its answers to the desktop's life-cycle events, and the actions of the
// status menu, each a method named after its menu choice. Almost every action only puts one command on the
// command bus. The windows it opens are reached through the hooks it is made with. Main thread only.
class AppDelegate {
public:
    // The onboarding window, while one exists.
    struct OnboardingHooks {
        // Makes a new onboarding window controller, keeps it, shows its window.
        std::function<void()> open;
        // Whether the kept controller's window exists and is visible.
        std::function<bool()> isVisible;
        // Shows the kept controller's window again (regular activation, front, centred).
        std::function<void()> show;
        // Closes the kept controller's window; the controller stays.
        std::function<void()> close;
    };
    // The arrow that points at the status item after onboarding, while one exists.
    struct ArrowHooks {
        // Closes its window and leaves the controller and its timer be.
        std::function<void()> closeWindow;
        // Stops its timer, closes its window and drops it.
        std::function<void()> dismiss;
    };
    struct Services {
        AppContext& app;
        platform::Shell shell;
        // The shared main window controller, made on first use; null when the program has none.
        std::function<MainWindowController*()> mainWindowController = {};
        // Shows the shared About window and centres it.
        std::function<void()> showAbout = {};
        // Shows the shared preferences window, key and in front, centred.
        std::function<void()> showPreferences = {};
        OnboardingHooks onboarding = {};
        ArrowHooks arrow = {};
        // URLs and files handed to the program (9.202's handler); none only logs them.
        std::function<void(const std::vector<std::string>&)> openURLs = {};
        // Usage analytics; none sends nothing. Events are sent only while the user allows usage data.
        platform::Analytics* analytics = nullptr;
        // Starts the crash reporter when the user allowed it.
        std::function<void()> setUpCrashReporting = {};
        // Starts usage analytics for this user id.
        std::function<void(const std::string& userID)> startAnalytics = {};
        // Creates the application-icon cache's folders and starts it.
        std::function<void()> startAppIconCache = {};
        // Posts the onboarding-started event.
        std::function<void()> postOnboardingStartedEvent = {};
        // Whether the Shortcuts tool is there; none checks with `which shortcuts`.
        std::function<bool()> shortcutsToolPresent = {};
        // The maker's contact page (none in this build: Help says so) and the extension store pages.
        std::optional<platform::Url> contactPage = {};
        std::optional<platform::Url> chromeExtensionPage = {};
        std::optional<platform::Url> firefoxExtensionPage = {};
    };

    // The login-item launcher's identity and its quit request.
    static constexpr std::string_view loginItemLauncherBundleIdentifier = "com.quillory.QuilloryAutoLauncher";
    static constexpr std::string_view killAutoLauncherNotification = "killQuilloryAutoLauncher";
    static constexpr std::string_view safeModeSentinelName = "safe-mode-sentinel";

    explicit AppDelegate(Services services);
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The desktop's life-cycle events.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching() { startUp(); }
    // Always false: nothing more is done for a reopen.
    bool applicationShouldHandleReopen() { return reopen(); }
    void applicationOpenURLs(const std::vector<std::string>& urls);
    void applicationWillResignActive();
    void applicationWillTerminate() {}

    // Later starts of the program reach this one: a plain start reopens it, one with URLs or files opens them.
    void acceptLaterStarts(platform::SingleInstance& instance);

    void startUp();
    bool reopen();
    void stopLoginItemHelper();
    void menuWillOpen();
    void setUpStatusItem();
    void observeStoreForMenuItems();
    void refreshUndoMenuItems();
    void updateQuickLauncherMenuItem();
    void updateRecordingMenuItems();
    void openMainWindow();

    // The status menu's actions.
    void handleNewMacro() { sendCommand(command::CreateNew{}); }
    void handleRunMacro() { sendCommand(command::Run{}); }
    void handleRepeatMacro();
    void handleQuickLaunchMacro() { sendCommand(command::ActivateQuickLauncher{}); }
    void handleDeleteMacro() { sendCommand(command::Delete{}); }
    void handleFilterMacros() { sendCommand(command::ShowFilterMacrosField{}); }
    void handleStartRecording() { startRecordingFromMenu(); }
    void handleStartRecordingMacro() { startRecordingToScratchFromMenu(); }
    void handleRunLastRecordedMacro();
    void handleRepeatLastRecordedMacro() { sendCommand(command::RepeatLastRecordedMacro{}); }
    void handleSelectNextMacro() { sendSelectionCommand(command::SelectNextMacro{}); }
    void handleSelectPreviousMacro() { sendSelectionCommand(command::SelectPreviousMacro{}); }
    void handleCopyMacroURI();
    void handleDuplicateMacro();
    void handleExportMacro();
    void handleExportAllMacros() { exportAllMacros(); }
    void handleMoveMacroUp() { sendCommand(command::MoveMacroUp{}); }
    void handleMoveMacroDown() { sendCommand(command::MoveMacroDown{}); }
    void handleEditHotkey() { editHotkeySubject.send(); }
    void handleChangeName() { changeNameSubject.send(); }
    void handleAddTypeTextAction() { addStepToSelectedMacroAndEdit(NewActionType::typedText); }
    void handleAddPasteTextAction() { addStepToSelectedMacroAndEdit(NewActionType::pasteText); }
    void handleAddPressKeyAction() { addStepToSelectedMacroAndEdit(NewActionType::keystroke); }
    void handleAddTypeDateAction() { addStepToSelectedMacroAndEdit(NewActionType::insertDate); }
    void handleInsertAppleScriptAction() { addStepToSelectedMacroAndEdit(NewActionType::executeAppleScript); }
    void handleAddWaitAction() { addStepToSelectedMacro(NewActionType::manualWait); }
    void handleInsertAppleShortcutAction() { addStepToSelectedMacro(NewActionType::executeAppleShortcut); }
    void handleAddExecuteQuilloryMacroAction() { addStepToSelectedMacro(NewActionType::executeQuilloryMacro); }
    void handleAddCyborgWaitAction() { addStepToSelectedMacro(NewActionType::cyborgWait); }
    void handleAddClickOnElementAction() { addClickStepAndRecordTarget(); }
    void handleInstallChromeExtension();
    void handleInstallFirefoxExtension();
    void handleOpenPreferences();
    void handleCreateLogArchive();
    void handleOpenShortcutsEditor() { openMainWindow(); }
    void handleQuit();
    void handleUndo() { undoFromMenu(); }
    void handleRedo();
    void handleShowHelp();
    void handleAboutQuilloryClick();
    void handleSignUpForNewsletterClick() {}

    void sendCommand(KeyboardShortcutAction command);
    void sendSelectionCommand(KeyboardShortcutAction command);
    void addStepToSelectedMacro(NewActionType type);
    void addStepToSelectedMacroAndEdit(NewActionType type);
    void addClickStepAndRecordTarget();
    void startRecordingFromMenu();
    void startRecordingToScratchFromMenu();
    void undoFromMenu();
    void exportAllMacros();

    // Signals from the menu to the macro detail header: edit the hotkey, edit the name.
    Subject<void> editHotkeySubject;
    Subject<void> changeNameSubject;

    // The status menu as it stands, before and after the status item exists.
    const platform::Menu& statusMenu() const { return statusMenu_; }
    const std::shared_ptr<platform::StatusItem>& statusItem() const { return statusItem_; }
    ThemeChangeListener& themeChangeListener() { return themeChangeListener_; }
    // Where the crash-loop sentinel lies: the program's own writable state folder.
    const platform::Path& safeModeSentinelPath() const { return safeModeSentinelPath_; }

private:
    void updateStatusMenuItem(std::string_view id, const std::function<void(platform::MenuItem&)>& change);
    void logEvent(std::string name, std::optional<platform::PropertyMap> properties = std::nullopt);
    void removeSafeModeSentinel();
    bool shortcutsToolPresent();
    std::shared_ptr<Macro> selectedMacro() { return services_.app.store().selectedMacro(); }

    Services services_;
    ThemeChangeListener themeChangeListener_;
    platform::Menu statusMenu_;
    std::shared_ptr<platform::StatusItem> statusItem_;
    platform::Path safeModeSentinelPath_;
    SubscriptionSet subscriberStorage_;
    Subscription menuWillOpenSubscription_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory
