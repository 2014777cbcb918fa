#pragma once

#include "actions/FixtureCounter.h"
#include "app/ConsoleAlerts.h"
#include "platform/HttpClient.h"
#include "platform/HttpServer.h"
#include "platform/NullAnalytics.h"
#include "platform/NullCrashReporter.h"
#include "platform/posix/UnavailableAppleScriptRunner.h"
#include "platform/sim/SimHttpServer.h"
#include "platform/sim/SimSounds.h"
#include "core/LocaleSettings.h"
#include "core/Localizer.h"
#include "core/Promise.h"
#include "core/Subject.h"
#include "input/KeyboardShortcutAction.h"
#include "model/CodableAction.h"
#include "model/UndoManager.h"
#include "platform/DateDetector.h"
#include "platform/Platform.h"
#include "platform/Shell.h"
#include "platform/Telemetry.h"
#include "platform/Types.h"
#include "store/Logger.h"
#include "store/MacroImporterExporter.h"
#include "store/SealedData.h"
#include "store/Store.h"
#include "store/UserSettings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace quillory {

namespace sim {
class SimDesktop;
}

class AccessibilityAppWorkspace;
class ActiveAppListener;
class ActionStepFactory;
class ApplicationActivator;
class BrowserActiveTabURLListener;
class BrowserEventListener;
class ExtensionPortReader;
class ContentView;
class ElementAtPoint;
class ElementClickRecorder;
class EnhancedAXModeManager;
class HttpExtensionRequestClient;
class MinimumSupportedExtensionVersionChecker;
struct MacroDetailWebViewServices;
class GlobalShortcutRecognizer;
class MacroRecorder;
class MacroRunner;
class ShiftedCharacterMap;
class StepFactory;
class SystemEventFactory;
class SystemEventListener;
class WebServer;

// The program's shared instances, made once, in order, from the platform services. The executable makes one
// over the real Linux services and the simulated desktop; a test makes its own. Nothing here is a global.
class AppContext {
public:
    struct Options {
        // One line of standard output, without its line feed.
        std::function<void(std::string_view)> console = {};
        // The browser endpoint's server; none gives one that never listens, so nothing binds a port.
        platform::HttpServer* httpServer = nullptr;
        std::uint16_t webServerPort = 6408;
        // How requests reach the browser extensions; none gives one that reaches nothing.
        platform::HttpClient* httpClient = nullptr;
        // None: alerts go to the console and answer themselves.
        platform::Alerts* alerts = nullptr;
        // None: sounds are only logged, as on the simulated desktop.
        platform::Sounds* sounds = nullptr;
        // The program's own UI services; its alerts are replaced by the ones above. None: a simulated desktop of
        // the context's own, on which nothing is ever shown.
        std::optional<platform::Shell> shell = std::nullopt;
        // Only the store and its import and export, for a command that needs nothing else: no input, recorder,
        // runner, hotkeys or browser endpoint is made, and their accessors must not be called.
        bool storeOnly = false;
        // Reads the store without its folder's lock, for a command that never changes it.
        bool readsStoreOnly = false;
        // False for a command that reads the stored macros itself: the store is made without loading them.
        bool loadsStore = true;
        // Writes the browsers' native-messaging manifests first: the long-lived program does, at every launch, so
        // that the browsers can start our host; a one-shot command leaves the browsers' folders alone.
        bool installsNativeMessagingHosts = false;
        // True while a stop asked by a signal waits for the main loop to turn it into an abort; any thread.
        std::function<bool()> interruptRequested = {};
    };

    AppContext(platform::Platform& platform, Options options);
    // On the main thread, once the main loop has returned: it turns the loop until the browser endpoint is closed.
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    platform::Platform& platform;
    LocaleSettings locale;
    Localizer localizer;
    Logger logger;
    SealedData sealed;
    UserSettings settings;
    ActionRegistry registry;
    UndoManager undoManager;
    // The command bus: every user command travels on it.
    Subject<KeyboardShortcutAction> keyboardShortcutActionSubject;

    Store& store() { return *store_; }
    MacroImporterExporter& importerExporter() { return *importerExporter_; }
    SystemEventListener& systemEventListener() { return *systemEventListener_; }
    GlobalShortcutRecognizer& globalShortcutRecognizer() { return *recognizer_; }
    WebServer& webServer() { return *webServer_; }
    BrowserEventListener& browserEventListener() { return *browserEventListener_; }
    MacroRecorder& recorder() { return *recorder_; }
    MacroRunner& runner() { return *runner_; }
    const StepFactory& stepFactory() const;
    AccessibilityAppWorkspace& apps() { return *apps_; }
    // {"notificationType": type} to each browser's extension, Chrome first.
    void broadcastExtensionNotification(std::string_view type);
    // Asks the browser's extension whether it is there; fulfilled on the main queue when it answers.
    Promise<void> pingExtension(ExtensionSupportedBrowser browser);
    ElementClickRecorder& elementClickRecorder() { return *elementClickRecorder_; }
    // The one handler of every command; the main window shows it.
    ContentView& contentView() { return *contentView_; }
    // None for a store command.
    MinimumSupportedExtensionVersionChecker* versionChecker() { return versionChecker_.get(); }
    // False for a store command, which makes no view.
    bool hasContentView() const { return contentView_ != nullptr; }
    // From the first call on, the global hotkeys are taken from the desktop and go to the receiver; until then
    // every key reaches the application in front.
    void receiveHotkeys(std::function<void(const KeyboardShortcutAction&)> receiver);
    // Why this program could not take the store folder's lock, which makes it the store's one writer: `locked`
    // while another process holds it. None when it holds the lock, or was made to read only.
    std::optional<platform::IoError> storeLockFailure() const { return storeLockFailure_; }
    // Where users are told to write when something went wrong: Config.plist's "SupportAddress", else the built-in one.
    std::string supportAddress() const;
    // What carries the runner's sheets until the program has windows.
    ConsoleWindow mainWindow;

    // What the editor shows and reports beyond the store: the icon cache's application icons and website
    // favicons as PNG, and the usage analytics. The windows' side connects them once it has made them; until
    // then the editor shows placeholders and logs nothing.
    struct EditorSources {
        std::function<std::optional<platform::Bytes>(const std::string& bundleIdentifier)> appIconPNG;
        std::function<std::optional<platform::Bytes>(const std::string& domain)> faviconPNG;
        std::function<void(std::string name, platform::PropertyMap properties)> logEvent;
    };
    void connectEditorSources(EditorSources sources) { editorSources_ = std::move(sources); }
    // What each step editor is made with; none for a store command.
    const std::shared_ptr<const MacroDetailWebViewServices>& editorServices() const { return editorServices_; }
    // The identifier or domain whose icon was just cached.
    Subject<std::string> editorIconAvailable;

private:
    // Typed-text steps are read before the store exists, so they count their fixture numbers through this.
    class StoreFixtureCounter final : public FixtureCounter {
    public:
        std::int64_t nextFixtureID(const Uuid& actionID) const override;
        void recordFixtureID(const Uuid& actionID, std::int64_t fixtureID) override;
        Store* store = nullptr;
    };

    // The recorder and the runner each name their own event lists, so they are made in separate files.
    void makeInputAndRecorder(const Options& options);
    void makeRunnerAndCommands(const Options& options);
    void makeContentView(const Options& options);

    std::shared_ptr<StoreFixtureCounter> fixtures_ = std::make_shared<StoreFixtureCounter>();
    // Taken before the store first loads, so that nothing another process saves meanwhile can be saved over.
    platform::FolderLock storeLock_;
    std::optional<platform::IoError> storeLockFailure_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<MacroImporterExporter> importerExporter_;
    platform::NullAnalytics analytics_;
    platform::NullCrashReporter crashReporter_;
    posix::UnavailableAppleScriptRunner appleScripts_;
    // The desktop plays no sounds yet.
    sim::SimSounds loggedSounds_;
    platform::Sounds* sounds_ = nullptr;
    std::unique_ptr<ConsoleAlerts> consoleAlerts_;
    platform::Alerts* alerts_ = nullptr;
    sim::SimHttpServer silentHttpServer_;
    std::unique_ptr<platform::HttpClient> silentHttpClient_;
    std::shared_ptr<ExtensionPortReader> extensionPorts_;
    std::shared_ptr<BrowserActiveTabURLListener> activeTabs_;
    std::shared_ptr<ActiveAppListener> activeApps_;
    std::int64_t runnerBrowserEvents_ = 0;
    GlobalKeyboardShortcuts globalShortcuts_;
    Subject<void> runningApplicationsChanged_;
    Subscription runningApplicationsSubscription_;
    std::function<void(const KeyboardShortcutAction&)> hotkeyReceiver_;
    std::unique_ptr<sim::SimDesktop> ownDesktop_;
    platform::LoginItems* loginItems_ = nullptr;
    // Shared pointers, so that each is destroyed by the file that made it.
    std::shared_ptr<ShiftedCharacterMap> shiftedCharacters_;
    std::shared_ptr<ActionStepFactory> steps_;
    std::shared_ptr<AccessibilityAppWorkspace> apps_;
    std::shared_ptr<EnhancedAXModeManager> enhancedAXModeManager_;
    std::shared_ptr<ElementAtPoint> elementAtPoint_;
    std::shared_ptr<SystemEventFactory> systemEventFactory_;
    std::shared_ptr<SystemEventListener> systemEventListener_;
    std::shared_ptr<WebServer> webServer_;
    std::shared_ptr<BrowserEventListener> browserEventListener_;
    std::shared_ptr<ApplicationActivator> activator_;
    std::shared_ptr<MacroRecorder> recorder_;
    std::shared_ptr<HttpExtensionRequestClient> extensionRequests_;
    std::shared_ptr<MacroRunner> runner_;
    std::shared_ptr<GlobalShortcutRecognizer> recognizer_;
    std::function<void()> removeRecognizer_;
    Subscription globalShortcutChanges_;
    std::shared_ptr<ElementClickRecorder> elementClickRecorder_;
    std::shared_ptr<MinimumSupportedExtensionVersionChecker> versionChecker_;
    std::unique_ptr<platform::DateDetector> dates_;
    std::shared_ptr<const MacroDetailWebViewServices> editorServices_;
    EditorSources editorSources_;
    std::shared_ptr<ContentView> contentView_;
};

} // namespace quillory
