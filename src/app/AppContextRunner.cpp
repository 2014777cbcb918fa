// The runner's half of the shared instances; see makeInputAndRecorder for the other.

#include "app/AppContext.h"
#include "actions/ActionStepFactory.h"
#include "browser/BrowserActiveTabURLListener.h"
#include "browser/BrowserEventListener.h"
#include "browser/HttpExtensionRequestClient.h"
#include "browser/SupportedBrowsers.h"
#include "browser/WebServer.h"
#include "input/ElementAtPoint.h"
#include "platform/sim/SimHttpClient.h"
#include "input/ActiveAppListener.h"
#include "input/ApplicationActivator.h"
#include "input/GlobalShortcutRecognizer.h"
#include "input/SystemEventListener.h"
#include "runner/MacroRunner.h"
#include "ui/main/ContentView.h"

namespace quillory {

void AppContext::makeRunnerAndCommands(const Options& options) {
    auto& services = platform;
    auto& main = services.dispatcher.mainQueue();
    auto* http = options.httpClient;
    if (!http) {
        silentHttpClient_ = std::make_unique<sim::SimHttpClient>(main, services.files);
        http = silentHttpClient_.get();
    }
    extensionPorts_ = std::make_shared<ExtensionPortReader>(services.files, services.bundle, logger);
    extensionRequests_ = std::make_shared<HttpExtensionRequestClient>(
        HttpExtensionRequestClient::Services{*webServer_, *http, *extensionPorts_, main});
    activeTabs_ = std::make_shared<BrowserActiveTabURLListener>(*extensionRequests_, *browserEventListener_, main);
    activeApps_ = std::make_shared<ActiveAppListener>(services.workspace);
    activeApps_->startListening();
    const auto currentBrowser = [this] {
        return current(activeApps_->lastActiveExtensionSupportedBrowser(), settings.availableExtensionSupportedBrowsers(),
                       platform.workspace);
    };
    runner_ = std::make_shared<MacroRunner>(MacroRunner::Services{
        .mainQueue = main,
        .eventPoster = services.eventPoster,
        .keyboardLayout = services.keyboardLayout,
        .screens = services.screens,
        .inputState = services.inputState,
        .windowList = services.windowList,
        .workspace = services.workspace,
        .accessibility = services.accessibility,
        .pasteboard = services.pasteboard,
        .appleScripts = appleScripts_,
        .processes = services.processes,
        .alerts = *alerts_,
        .sounds = *sounds_,
        .analytics = analytics_,
        .crashReporter = crashReporter_,
        .defaults = services.defaults,
        .log = logger,
        .localizer = localizer,
        .clock = services.dispatcher.clock(),
        .locale = locale,
        .browserRequests = *extensionRequests_,
        .activator = *activator_,
        .eventListener = *systemEventListener_,
        .dispatcher = services.dispatcher,
        .elementAtPoint = *elementAtPoint_,
        .storedMacros = [this] { return store_->macros.get(); },
        // The main window once it exists; until then, and on the command line, the console.
        .mainWindow = [this]() -> platform::Window* {
            auto* shown = contentView_ ? contentView_->mainWindow() : nullptr;
            return shown ? shown : &mainWindow;
        },
        .activateOwnApplication = [] {},
        .currentBrowser = currentBrowser,
        .supportAddress = supportAddress(),
        .concurrentDownloadsStatusChanged =
            [this, currentBrowser] { extensionRequests_->sendConcurrentDownloadsStatus(currentBrowser()); },
        .changeNodeIdentificationStrategy =
            [this](Macro& macro, std::string_view strategy, const Uuid& actionID) {
                macro.setNodeIdentificationStrategy(*steps_, strategy, actionID);
                store_->save();
            },
        .ownBundleIdentifier = services.bundle.bundleIdentifier(),
        .interruptRequested = options.interruptRequested,
    });
    // Page loads, downloads and identification changes reach the runner for the life of the program.
    runnerBrowserEvents_ = browserEventListener_->addCallback(
        [runner = runner_](const BrowserEventPtr& event) { runner->handleBrowserEvent(event); });
    recognizer_ = std::make_shared<GlobalShortcutRecognizer>(
        GlobalShortcutRecognizer::Services{
            .mainQueue = main,
            .clock = services.dispatcher.clock(),
            .workspace = services.workspace,
            .log = logger,
            .activeTabs = *activeTabs_,
            .globalKeyboardShortcuts = [this]() -> const GlobalKeyboardShortcuts& {
                globalShortcuts_ = settings.globalKeyboardShortcuts();
                return globalShortcuts_;
            },
            .isRecording = [this] { return store_->isRecording.get(); },
            .isRunning = [this] { return runner_->isRunning; },
        },
        store_->macros.publisher(),
        [this](const KeyboardShortcutAction& command) {
            if (hotkeyReceiver_) hotkeyReceiver_(command);
        });
    // A global command's new hotkey has to be among the keys the taps may swallow before it is first pressed.
    globalShortcutChanges_ =
        services.defaults.changes()
            .filter([](const std::string& key) { return key == settingsKey::globalKeyboardShortcuts; })
            .receiveOn(main)
            .subscribe([this](const std::string&) { recognizer_->globalKeyboardShortcutsChanged(); });
    // Website-scoped hotkeys are decided from the address each browser last reported, never by asking it.
    activeTabs_->start();
}

void AppContext::broadcastExtensionNotification(std::string_view type) {
    // The runner's client is always the HTTP one (see above).
    static_cast<HttpExtensionRequestClient&>(*extensionRequests_).broadcastNotification(type);
}

} // namespace quillory

namespace quillory {

Promise<void> AppContext::pingExtension(ExtensionSupportedBrowser browser) {
    // A context made for the store alone reaches no browser: the answer never comes.
    if (!extensionRequests_) return Promise<void>();
    auto& client = static_cast<HttpExtensionRequestClient&>(*extensionRequests_);
    return client.requestPing(browser).response.then(platform.dispatcher.mainQueue(), [](const std::string&) {});
}

} // namespace quillory
