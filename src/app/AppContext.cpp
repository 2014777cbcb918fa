#include "app/AppContext.h"
#include "app/AppleShortcutService.h"

#include "app/AppDelegate.h"

#include "model/NewActionType.h"
#include "model/IcuDateDetector.h"
#include "ui/editor/MacroDetailWebViewViewController.h"
#include "ui/editor/NativeEditorMenus.h"

#include "actions/ActionKinds.h"
#include "actions/ActionStepFactory.h"
#include "browser/BrowserEventListener.h"
#include "browser/WebServer.h"
#include "input/ApplicationActivator.h"
#include "input/ElementAtPoint.h"
#include "input/GlobalShortcutRecognizer.h"
#include "input/EnhancedAXModeManager.h"
#include "input/SystemEventFactory.h"
#include "input/SystemEventListener.h"
#include "model/AccessibilityAppWorkspace.h"
#include "recording/ElementClickRecorder.h"
#include "recording/MacroRecorder.h"
#include "browser/HttpExtensionRequestClient.h"
#include "browser/MinimumSupportedExtensionVersionChecker.h"
#include "platform/sim/SimDesktop.h"
#include "ui/main/ContentView.h"
#include "ui/main/Tips.h"
#include "store/GalleryMacroInstaller.h"
#include "browser/DataDirectory.h"
#include "browser/NativeMessagingHosts.h"
#include "model/Localized.h"

namespace quillory {

std::int64_t AppContext::StoreFixtureCounter::nextFixtureID(const Uuid& actionID) const {
    return store ? store->nextFixtureID(actionID) : nextFixtureIDAfter(std::nullopt);
}

void AppContext::StoreFixtureCounter::recordFixtureID(const Uuid& actionID, std::int64_t fixtureID) {
    if (store) store->recordFixtureID(actionID, fixtureID);
}

AppContext::AppContext(platform::Platform& services, Options options)
    : platform(services),
      logger(Logger::Services{
          .files = services.files,
          .defaults = services.defaults,
          .bundle = services.bundle,
          .zipWriter = services.zipWriter,
          .clock = services.dispatcher.clock(),
          .locale = locale,
          .console = options.console,
          .revealInFileViewer = [&services](const platform::Path& path) {
              services.workspace.revealInFileManager({path});
          },
      }),
      sealed(services.bundle, services.sealer, logger),
      settings(services.defaults, services.files),
      undoManager(services.dispatcher.mainQueue()) {
    useLocalizer(localizer);
    // What the settings' loading found is said first, and a setting that holds what it cannot hold once.
    for (const auto& note : services.defaults.loadNotes()) logger.log(note, true);
    services.defaults.onWrongKind([this](std::string_view key) {
        logger.log("The setting \"" + std::string(key) + "\" holds a value of the wrong kind; its default is used", true);
    });
    // The start-up order: the manifests, then the data folder, which exists before the store first loads and saves.
    if (options.installsNativeMessagingHosts)
        installNativeMessagingHosts({services.files, services.bundle, services.defaults, logger});
    ensureDataDirectory(services.files);
    registerAllActionKinds(registry, {.fixtures = fixtures_,
                                      .clicks = {.ownBundleIdentifier = services.bundle.bundleIdentifier()}});
    if (!options.readsStoreOnly) {
        auto lock = services.files.lockFolder(settings.storeDirectory());
        if (lock)
            storeLock_ = std::move(*lock);
        else
            storeLockFailure_ = lock.error();
    }
    store_ = std::make_unique<Store>(Store::Services{
        .file = {services.files, services.fileWatcher, settings, sealed, logger, services.dispatcher, registry,
                 options.console},
        .undoManager = undoManager,
        .commands = keyboardShortcutActionSubject,
        .nextTip =
            [this] {
                // The guides live on the maker's web site: without one, its tip is left out.
                const auto site = railsAppBaseURL(platform.bundle);
                return quillory::nextTip(settings, site.empty() ? std::string() : std::string(site.buffer()) + "/guides");
            },
        // "Launch at login" registers the launcher with the desktop's login items at once.
        .setLoginItemEnabled =
            [this](bool enabled) {
                if (loginItems_ && !loginItems_->setEnabled(AppDelegate::loginItemLauncherBundleIdentifier, enabled))
                    logger.log(enabled ? "Couldn't register the login item" : "Couldn't unregister the login item");
            },
        .loadsAtOnce = options.loadsStore,
    });
    fixtures_->store = store_.get();
    importerExporter_ = std::make_unique<MacroImporterExporter>(MacroImporterExporter::Services{
        .files = services.files,
        .sealed = sealed,
        .log = logger,
        .registry = registry,
        .context = {services.dispatcher.clock(), *store_, undoManager, &logger},
        .settings = settings,
    });
    alerts_ = options.alerts;
    sounds_ = options.sounds ? options.sounds : &loggedSounds_;
    if (!alerts_) {
        consoleAlerts_ = std::make_unique<ConsoleAlerts>(services.dispatcher.mainQueue(), options.console);
        alerts_ = consoleAlerts_.get();
    }
    // A program refused for the store's lock ends at once: it takes no port, hotkey or input from the one that runs.
    if (options.storeOnly || storeLockFailure_ == platform::IoError::locked) return;
    makeInputAndRecorder(options);
    makeRunnerAndCommands(options);
    makeContentView(options);
}

std::string AppContext::supportAddress() const {
    constexpr std::string_view builtIn = "support@quillory.app";
    const auto config = platform.bundle.config();
    const auto* entry = config ? config->find(platform::configKey::supportAddress) : nullptr;
    const auto* text = entry ? entry->get<std::string>() : nullptr;
    return text && !text->empty() ? *text : std::string(builtIn);
}

void AppContext::receiveHotkeys(std::function<void(const KeyboardShortcutAction&)> receiver) {
    hotkeyReceiver_ = std::move(receiver);
    // The keys are taken from the desktop only once someone handles them: before the main window's set-up they
    // would be swallowed and their commands lost.
    if (!removeRecognizer_ && recognizer_)
        removeRecognizer_ = recognizer_->registerWith(*systemEventListener_, platform.keyboardLayout);
}

void AppContext::makeContentView(const Options& options) {
    auto& services = platform;
    auto& main = services.dispatcher.mainQueue();
    if (!options.shell) ownDesktop_ = std::make_unique<sim::SimDesktop>();
    const auto given = options.shell ? *options.shell : ownDesktop_->shell();
    loginItems_ = &given.loginItems;
    // The context's alerts answer the view's sheets, as they answer the runner's.
    const platform::Shell shell{given.windows,    given.appHost, given.menus,  *alerts_,     given.panels,
                                given.webViews,   given.quickOpenWindows,     given.images, given.fonts,
                                given.sounds,     given.videos,  given.notifications,       given.loginItems};
    dates_ = std::make_unique<IcuDateDetector>(services.dispatcher.clock(), locale);
    auto editor = std::make_shared<MacroDetailWebViewServices>(MacroDetailWebViewServices{
        shell.webViews, shell.panels, services.bundle, main, services.dispatcher.clock(), locale, registry, undoManager, *store_,
        logger, keyboardShortcutActionSubject, *systemEventListener_, appleScripts_});
    editor->menus = nativeEditorMenus({.menus = shell.menus,
                                       .alerts = *alerts_,
                                       .dates = *dates_,
                                       .locale = locale,
                                       .steps = *steps_,
                                       .undoManager = undoManager,
                                       .saver = *store_,
                                       .macros = [this] { return store_->macros.get(); },
                                       .selectedMacro = [this] { return store_->selectedMacro(); },
                                       .mainWindow = [this]() -> std::shared_ptr<platform::Window> {
                                           auto* window = contentView_ ? contentView_->mainWindow() : nullptr;
                                           return window ? std::shared_ptr<platform::Window>(std::shared_ptr<void>(), window) : nullptr;
                                       },
                                       .hasShortcutsTool = [this] { return AppleShortcutService::isToolInstalled(platform.processes); },
                                       .listShortcuts = [this] { return AppleShortcutService::listShortcuts(platform.processes); }});
    editor->menus.makeDateFormatEditor = dateFormatTokensEditors(main, services.dispatcher.clock(), locale);
    editor->cachedAppIconPNG = [this](const std::string& id) -> std::optional<platform::Bytes> {
        return editorSources_.appIconPNG ? editorSources_.appIconPNG(id) : std::nullopt;
    };
    editor->cachedFaviconPNG = [this](const std::string& domain) -> std::optional<platform::Bytes> {
        return editorSources_.faviconPNG ? editorSources_.faviconPNG(domain) : std::nullopt;
    };
    editor->logEvent = [this](std::string name, platform::PropertyMap properties) {
        if (editorSources_.logEvent) editorSources_.logEvent(std::move(name), std::move(properties));
    };
    editor->iconAvailable = &editorIconAvailable;
    editorServices_ = editor;
    contentView_ = std::make_shared<ContentView>(*recorder_, *runner_, *store_, *elementClickRecorder_, ContentView::Services{
        .platform = services,
        .shell = shell,
        .logger = logger,
        .localizer = localizer,
        .settings = settings,
        .undoManager = undoManager,
        .commands = keyboardShortcutActionSubject,
        .systemEvents = *systemEventListener_,
        .browserEvents = *browserEventListener_,
        .enhancedAXMode = *enhancedAXModeManager_,
        .importerExporter = *importerExporter_,
        .steps = *steps_,
        .editor = editorServices_,
        .dates = dates_.get(),
        .locale = &locale,
        .receiveHotkeys = [this](ContentView::CommandReceiver receiver) { receiveHotkeys(std::move(receiver)); },
        .broadcastRecordingStarting = [this] { extensionRequests_->broadcastRecordingStarting(); },
        .broadcastRecordingStopping = [this] { extensionRequests_->broadcastRecordingStopping(); },
        .checkExtensionVersions =
            [this] {
                for (const auto browser : {ExtensionSupportedBrowser::chrome, ExtensionSupportedBrowser::firefox}) {
                    auto [promise, resolver] = Promise<void>::pending();
                    versionChecker_->check(resolver, browser);
                }
            },
    });
    versionChecker_ = std::make_shared<MinimumSupportedExtensionVersionChecker>(MinimumSupportedExtensionVersionChecker::Services{
        .requests = *extensionRequests_,
        .mainQueue = main,
        .bundle = services.bundle,
        .alerts = *alerts_,
        .workspace = services.workspace,
        .localizer = localizer,
        .mainWindow = {.window = [this] { return contentView_->mainWindow(); },
                       .isVisible = [this] {
                           auto* window = contentView_->mainWindow();
                           return window && window->isVisible();
                       },
                       .show = [] {}},
        .startUpdateCheck = [] {},
        .chromeStorePage = platform::Url("https://chromewebstore.google.com/detail/quillory"),
        .firefoxStorePage = platform::Url("https://addons.mozilla.org/firefox/addon/quillory/"),
    });
}

const StepFactory& AppContext::stepFactory() const { return *steps_; }

void AppContext::makeInputAndRecorder(const Options& options) {
    auto& services = platform;
    auto& main = services.dispatcher.mainQueue();
    const auto ownBundleIdentifier = services.bundle.bundleIdentifier();
    runningApplicationsSubscription_ =
        services.workspace.onRunningApplicationsChanged([this] { runningApplicationsChanged_.send(); });
    apps_ = std::make_shared<AccessibilityAppWorkspace>(services.workspace, services.bundle, logger, main);
    enhancedAXModeManager_ = std::make_shared<EnhancedAXModeManager>(EnhancedAXModeManager::Services{
        .workspace = services.workspace,
        .accessibility = services.accessibility,
        .files = services.files,
        .defaults = services.defaults,
        .log = logger,
        .mainQueue = main,
        .runningApplicationsChanged = runningApplicationsChanged_.publisher(),
    });
    const auto enhancedTargets = [this] { return enhancedAXModeManager_->targetBundleIdentifiers(); };
    elementAtPoint_ = std::make_shared<ElementAtPoint>(ElementAtPointServices{
        .tree = services.accessibility,
        .workspace = services.workspace,
        .windowList = services.windowList,
        .screens = services.screens,
        .log = logger,
        // No window of ours is on screen to leave out.
        .mainWindowFrame = [] { return std::optional<Rect>(); },
        .enhancedAXTargetBundleIdentifiers = enhancedTargets,
    });
    systemEventFactory_ = std::make_shared<SystemEventFactory>(SystemEventFactory::Services{
        .keyboardLayout = services.keyboardLayout,
        .pasteboard = services.pasteboard,
        .accessibility = services.accessibility,
        .workspace = services.workspace,
        .windowList = services.windowList,
        .elementAtPoint = *elementAtPoint_,
        .apps = *apps_,
        .clock = services.dispatcher.clock(),
        .log = logger,
        .ownBundleIdentifier = ownBundleIdentifier,
        .enhancedAXTargetBundleIdentifiers = enhancedTargets,
    });
    systemEventListener_ = std::make_shared<SystemEventListener>(
        services.eventTaps, services.accessibility, main, logger,
        [this](const platform::RawEvent& raw) { return systemEventFactory_->systemEvent(raw); });
    webServer_ = std::make_shared<WebServer>(WebServer::Services{
        .httpServer = options.httpServer ? *options.httpServer : silentHttpServer_,
        .dispatcher = services.dispatcher,
        .log = logger,
        .bundle = services.bundle,
        .availableBrowsers = [this] { return settings.availableExtensionSupportedBrowsers(); },
        .setAvailableBrowsers = [this](const std::set<ExtensionSupportedBrowser>& browsers) {
            settings.setAvailableExtensionSupportedBrowsers(browsers);
        },
        .port = options.webServerPort,
    });
    browserEventListener_ = std::make_shared<BrowserEventListener>(*webServer_);
    activator_ = std::make_shared<ApplicationActivator>(
        ApplicationActivator::Services{services.workspace, services.accessibility, main});
    shiftedCharacters_ = std::make_shared<ShiftedCharacterMap>(services.keyboardLayout);
    steps_ = std::make_shared<ActionStepFactory>(fixtures_);
    recorder_ = std::make_shared<MacroRecorder>(MacroRecorder::Services{
        .store = *store_,
        .saver = *store_,
        .systemEvents = *systemEventListener_,
        .browserEvents = *browserEventListener_,
        .accessibility = services.accessibility,
        .workspace = services.workspace,
        .windowList = services.windowList,
        .clock = services.dispatcher.clock(),
        .mainQueue = main,
        .backgroundQueue = services.dispatcher.globalQueue(Priority::utility),
        .log = logger,
        .reducer = {&logger, locale, logger, ownBundleIdentifier, [this] { return settings.globalKeyboardShortcuts(); },
                    services.keyboardLayout, *shiftedCharacters_},
        .steps = *steps_,
        .growCompactWindow = [this](const Macro& macro) {
            if (contentView_) contentView_->growCompactWindow(macro);
        },
    });
    elementClickRecorder_ = std::make_shared<ElementClickRecorder>(ElementClickRecorder::Services{
        .systemEvents = *systemEventListener_,
        .browserEvents = *browserEventListener_,
        .clock = services.dispatcher.clock(),
        .mainQueue = main,
        .reducer = {&logger, locale, logger, ownBundleIdentifier, [this] { return settings.globalKeyboardShortcuts(); },
                    services.keyboardLayout, *shiftedCharacters_},
        .macroContext = {services.dispatcher.clock(), *store_, undoManager, &logger},
    });
}

AppContext::~AppContext() {
    // The endpoint's queue may be waiting for the main loop, which writes the active-tab table, while the loop has
    // already stopped: close the endpoint and keep the loop turning until the queue is done, before its callbacks'
    // owners go.
    // A store command made no endpoint and no browser listener.
    if (webServer_) {
        auto& main = platform.dispatcher.mainQueue();
        webServer_->close([&main] { main.stop(); });
        main.run();
    }
    if (browserEventListener_) browserEventListener_->removeCallback(runnerBrowserEvents_);
    if (removeRecognizer_) removeRecognizer_();
    platform.defaults.onWrongKind({});
    // Step titles look texts up through the process-wide localizer, which must not outlive ours.
    useEnglishTexts();
}

} // namespace quillory
