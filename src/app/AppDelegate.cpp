#include "app/AppDelegate.h"

#include "model/AccessibilityAppWorkspace.h"
#include "model/Localized.h"
#include "model/Macro.h"
#include "platform/ViewTree.h"
#include "store/Store.h"
#include "ui/main/ContentView.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/MissingPageAlert.h"

#include <algorithm>
#include <chrono>
#include <ranges>
#include <tuple>

namespace quillory {

namespace {

constexpr std::string_view bootStarted = "boot started";
constexpr std::string_view isAutoLaunched = "isAutoLaunched";
// The main window's search field carries this view tag; the macro's name field and the steps' fields others.
constexpr int searchFieldTag = 3;

} // namespace

AppDelegate::AppDelegate(Services services)
    : services_(std::move(services)),
      themeChangeListener_(services_.shell.notifications),
      // Computed once: the folder does not move while the program runs.
      safeModeSentinelPath_(services_.app.platform.files.knownFolder(platform::KnownFolder::appState) /
                            safeModeSentinelName) {
    statusMenu_ = makeStatusMenu(*this);
    services_.app.contentView().receiveHeaderRequests(editHotkeySubject, changeNameSubject);
    subscriberStorage_ += services_.shell.appHost.onWillResignActive([this] { applicationWillResignActive(); });
}

void AppDelegate::acceptLaterStarts(platform::SingleInstance& instance) {
    subscriberStorage_ += instance.onReopen([this] { (void)applicationShouldHandleReopen(); });
    subscriberStorage_ += instance.onOpen([this](std::vector<std::string> urls) { applicationOpenURLs(urls); });
}

void AppDelegate::removeSafeModeSentinel() { (void)services_.app.platform.files.remove(safeModeSentinelPath()); }

void AppDelegate::applicationWillFinishLaunching() {
    // No task-bar entry until a window asks for one; Linux has no move-to-Applications.
    services_.shell.appHost.setActivationPolicy(platform::ActivationPolicy::accessory);
}

void AppDelegate::applicationOpenURLs(const std::vector<std::string>& urls) {
    if (services_.openURLs) {
        services_.openURLs(urls);
        return;
    }
    std::string list;
    for (const auto& url : urls) list += (list.empty() ? "" : ", ") + url;
    services_.app.logger.log("Opening URLs: [" + list + "]", true);
}

void AppDelegate::applicationWillResignActive() { sendCommand(command::AppWillResignActive{}); }

void AppDelegate::startUp() {
    auto& app = services_.app;
    auto& files = app.platform.files;
    const auto sentinel = safeModeSentinelPath();

    // 1. A launch that never finished left its sentinel: say so, and end without starting anything.
    if (files.exists(sentinel)) {
        services_.shell.alerts.runModal({
            .messageText = localized("Quillory didn't launch properly"),
            .informativeText = localized("Something went wrong the last time Quillory tried to open. Please update "
                                         "Quillory, or reach out to ") +
                               services_.app.supportAddress(),
            .buttons = {localized("OK")},
        });
        removeSafeModeSentinel();
        services_.shell.appHost.terminate();
        return;
    }
    // 2. A failed write only leaves this launch without its guard.
    (void)files.createDirectories(sentinel.parent_path());
    (void)files.writeAtomically(sentinel, std::span(reinterpret_cast<const std::uint8_t*>(bootStarted.data()),
                                                    bootStarted.size()));
    // 3.
    if (services_.setUpCrashReporting) services_.setUpCrashReporting();
    // 4.
    stopLoginItemHelper();
    // 5.
    if (platform::boolean(app.platform.defaults, "isUsageDataCollectionEnabled").value_or(false) &&
        services_.startAnalytics)
        services_.startAnalytics(app.settings.userID());
    // 6. Only logged: the permission flow belongs to onboarding and the main window.
    if (!app.platform.accessibility.isProcessTrusted(false)) app.logger.log("Bad permissions!", true);
    // 7. The manifests and the data folder were written when the program's context was made, before the store's
    // first load needed the folder.
    if (services_.startAppIconCache) services_.startAppIconCache();
    // 8. The active-application listener runs from the context's making.
    themeChangeListener_.startListening();
    // 9.
    observeStoreForMenuItems();
    // 10.
    subscriberStorage_ += themeChangeListener_.themeChangeSubject.subscribe(
        [this] { services_.app.broadcastExtensionNotification("theme change"); });
    // 11.
    refreshUndoMenuItems();
    subscriberStorage_ += app.undoManager.checkpoints().subscribe([this] { refreshUndoMenuItems(); });
    // 12.
    if (platform::boolean(app.platform.defaults, "hasBeenLaunchedBefore-2").value_or(false)) {
        if (auto* controller = services_.mainWindowController ? services_.mainWindowController() : nullptr) {
            controller->show();
            const auto arguments = services_.shell.appHost.arguments();
            if (std::ranges::find(arguments, isAutoLaunched) != arguments.end())
                if (auto window = controller->window()) window->close();
        }
        setUpStatusItem();
        app.logger.rotateLogsIfNeeded(app.settings);
    } else {
        if (services_.postOnboardingStartedEvent) services_.postOnboardingStartedEvent();
        if (services_.onboarding.open) services_.onboarding.open();
    }
    // 13.
    updateStatusMenuItem(statusMenuItem::signUpForNewsletter, [](platform::MenuItem& item) { item.hidden = true; });
    // 14. Hidden for good when the tool is missing.
    if (!shortcutsToolPresent())
        updateStatusMenuItem(statusMenuItem::runAppleShortcut, [](platform::MenuItem& item) { item.hidden = true; });
    // 15.
    removeSafeModeSentinel();
}

bool AppDelegate::shortcutsToolPresent() {
    if (services_.shortcutsToolPresent) return services_.shortcutsToolPresent();
    // Every failure to run the check counts as a missing tool; a hung `which` gets 5 s.
    const auto lines =
        platform::outputLines(services_.app.platform.processes, {"which", "shortcuts"}, std::chrono::seconds(5));
    return lines && !lines->empty();
}

bool AppDelegate::reopen() {
    auto& onboarding = services_.onboarding;
    // Until onboarding has finished, the main window could never set up: closing onboarding must not strand the
    // first run, so it comes back at its step.
    const bool onboardingFinished =
        platform::boolean(services_.app.platform.defaults, "hasBeenLaunchedBefore-2").value_or(false);
    if (!onboardingFinished || (onboarding.isVisible && onboarding.isVisible())) {
        if (onboarding.show) onboarding.show();
        return false;
    }
    if (auto* controller = services_.mainWindowController ? services_.mainWindowController() : nullptr)
        controller->show();
    return false;
}

void AppDelegate::stopLoginItemHelper() {
    // Found only when exactly one runs; it shows no window, so the workspace finds it by its identity.
    if (!services_.app.platform.workspace.runningProgram(loginItemLauncherBundleIdentifier)) return;
    services_.shell.notifications.post(killAutoLauncherNotification, services_.app.platform.bundle.bundleIdentifier());
}

void AppDelegate::menuWillOpen() {
    if (services_.arrow.closeWindow) services_.arrow.closeWindow();
}

void AppDelegate::setUpStatusItem() {
    // The earlier item, if any, leaves the tray when it is released.
    menuWillOpenSubscription_.cancel();
    statusItem_ = services_.shell.menus.createStatusItem();
    statusItem_->setImage("menu-bar-icon");
    statusItem_->setMenu(statusMenu_);
    // The status menu's key equivalents also work in Quillory's own windows, as an application's main menu's do.
    services_.shell.menus.setMainMenu(statusMenu_);
    menuWillOpenSubscription_ = statusItem_->onMenuWillOpen([this] { menuWillOpen(); });
}

void AppDelegate::updateStatusMenuItem(std::string_view id, const std::function<void(platform::MenuItem&)>& change) {
    auto* item = platform::findItem(statusMenu_.items, id);
    if (!item) return;
    const auto before = std::tuple(item->key, item->modifierMask, item->enabled, item->hidden);
    change(*item);
    if (!statusItem_) return;
    statusItem_->updateItem(id, change);
    if (std::tuple(item->key, item->modifierMask, item->enabled, item->hidden) != before)
        services_.shell.menus.setMainMenu(statusMenu_);
}

void AppDelegate::updateQuickLauncherMenuItem() {
    quillory::updateQuickLauncherMenuItem(services_.app.settings.globalKeyboardShortcuts(),
                                          [this](std::string_view id, const auto& change) {
                                              updateStatusMenuItem(id, change);
                                          });
}

void AppDelegate::updateRecordingMenuItems() {
    quillory::updateRecordingMenuItems(services_.app.settings.globalKeyboardShortcuts(),
                                       services_.app.store().lastRecordedMacroID.get().has_value(),
                                       [this](std::string_view id, const auto& change) {
                                           updateStatusMenuItem(id, change);
                                       });
}

void AppDelegate::observeStoreForMenuItems() {
    updateQuickLauncherMenuItem();
    updateRecordingMenuItems();
    auto& store = services_.app.store();
    subscriberStorage_ += store.objectWillChange.publisher()
                              .delay(std::chrono::seconds(1), services_.app.platform.dispatcher.mainQueue())
                              .subscribe([this] {
                                  updateQuickLauncherMenuItem();
                                  updateRecordingMenuItems();
                              });
}

void AppDelegate::refreshUndoMenuItems() {
    const auto& undo = services_.app.undoManager;
    updateStatusMenuItem(statusMenuItem::undo, [&](platform::MenuItem& item) {
        item.title = undo.undoMenuItemTitle();
        item.enabled = undo.canUndo();
    });
    updateStatusMenuItem(statusMenuItem::redo, [&](platform::MenuItem& item) {
        item.title = undo.redoMenuItemTitle();
        item.enabled = undo.canRedo();
    });
}

void AppDelegate::openMainWindow() {
    // Not waited for: the window comes forward whatever the activation does.
    services_.shell.appHost.activateSelf(true);
    if (services_.onboarding.close) services_.onboarding.close();
    if (services_.arrow.dismiss) services_.arrow.dismiss();
    if (auto* controller = services_.mainWindowController ? services_.mainWindowController() : nullptr)
        controller->show();
}

void AppDelegate::sendCommand(KeyboardShortcutAction command) { services_.app.keyboardShortcutActionSubject.send(command); }

void AppDelegate::handleRepeatMacro() {
    if (auto macro = selectedMacro()) sendCommand(command::ShowRepeatMacroPrompt{macro->id()});
}

void AppDelegate::handleCopyMacroURI() {
    if (auto macro = selectedMacro()) sendCommand(command::CopyMacroURI{macro->id()});
}

void AppDelegate::handleDuplicateMacro() {
    if (auto macro = selectedMacro()) sendCommand(command::DuplicateMacro{macro->id()});
}

void AppDelegate::handleExportMacro() {
    if (auto macro = selectedMacro()) sendCommand(command::ExportMacros{{macro->id()}});
}

void AppDelegate::exportAllMacros() {
    std::vector<Uuid> ids;
    for (const auto& macro : services_.app.store().macros.get()) ids.push_back(macro->id());
    sendCommand(command::ExportMacros{std::move(ids)});
}

void AppDelegate::handleRunLastRecordedMacro() {
    logEvent("runLastRecordedMacro");
    sendCommand(command::RunLastRecordedMacro{});
}

void AppDelegate::startRecordingFromMenu() {
    const auto macro = selectedMacro();
    logEvent("startRecording", platform::PropertyMap{
                                   {"source", "local keyboard shortcut"},
                                   {"isRerecord", macro && !macro->actions.get().empty()},
                               });
    sendCommand(command::StartRecording{});
}

void AppDelegate::startRecordingToScratchFromMenu() {
    logEvent("startRecordingToScratch", platform::PropertyMap{{"source", "menu item"}});
    sendCommand(command::StartRecordingToScratch{});
}

void AppDelegate::sendSelectionCommand(KeyboardShortcutAction command) {
    auto* controller = services_.mainWindowController ? services_.mainWindowController() : nullptr;
    if (auto window = controller ? controller->window() : nullptr) {
        const auto responder = window->firstResponder();
        const auto content = window->content();
        const auto* node = responder && content ? content->find(*responder) : nullptr;
        // While the user edits text, only the search field lets the selection move.
        if (node && node->kind == platform::ViewKind::textField && node->attrs.tag != searchFieldTag) return;
    }
    sendCommand(std::move(command));
}

void AppDelegate::addStepToSelectedMacro(NewActionType type) {
    if (auto macro = selectedMacro()) (void)macro->addAction(services_.app.stepFactory(), type);
}

void AppDelegate::addStepToSelectedMacroAndEdit(NewActionType type) {
    auto macro = selectedMacro();
    if (!macro) return;
    auto step = macro->addAction(services_.app.stepFactory(), type);
    if (!step) return;
    // After the menu action has returned, so the editor sees the step in place.
    services_.app.platform.dispatcher.mainQueue().post([this, alive = std::weak_ptr(alive_), id = step->id()] {
        if (alive.lock()) services_.app.store().editActionSubject.send(id);
    });
}

void AppDelegate::addClickStepAndRecordTarget() {
    auto macro = selectedMacro();
    if (!macro) return;
    if (auto step = macro->addAction(services_.app.stepFactory(), NewActionType::click))
        sendCommand(command::StartElementClickRecorder{step->id()});
}

void AppDelegate::undoFromMenu() {
    auto& undo = services_.app.undoManager;
    // A coalesced edit still open is one step: close it first, so all of it is undone.
    if (undo.lastUndoCoalescingKey()) undo.endCoalescing();
    undo.undo();
}

void AppDelegate::handleRedo() { services_.app.undoManager.redo(); }

void AppDelegate::handleInstallChromeExtension() {
    if (services_.chromeExtensionPage) services_.app.apps().openURL(*services_.chromeExtensionPage, "com.google.Chrome");
    else services_.app.logger.log("There is no extension store page for Chrome to open", true);
}

void AppDelegate::handleInstallFirefoxExtension() {
    if (services_.firefoxExtensionPage) services_.app.apps().openURL(*services_.firefoxExtensionPage, "org.mozilla.firefox");
    else services_.app.logger.log("There is no extension store page for Firefox to open", true);
}

void AppDelegate::handleOpenPreferences() {
    if (services_.showPreferences) services_.showPreferences();
}

void AppDelegate::handleCreateLogArchive() { services_.app.logger.exportLogArchive(); }

void AppDelegate::handleQuit() { services_.shell.appHost.terminate(); }

void AppDelegate::handleShowHelp() {
    if (services_.contactPage) {
        (void)services_.app.platform.workspace.openUrl(*services_.contactPage);
        return;
    }
    services_.app.logger.log("There is no contact page to open", true);
    (void)services_.shell.alerts.runModal(missingPageAlert(services_.app.localizer));
}

void AppDelegate::handleAboutQuilloryClick() {
    if (services_.showAbout) services_.showAbout();
}

void AppDelegate::logEvent(std::string name, std::optional<platform::PropertyMap> properties) {
    if (!services_.analytics) return;
    if (!platform::boolean(services_.app.platform.defaults, "isUsageDataCollectionEnabled").value_or(false)) return;
    services_.analytics->logEvent(std::move(name), std::move(properties));
}

} // namespace quillory
