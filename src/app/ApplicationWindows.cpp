#include "app/ApplicationWindows.h"

#include "app/AppContext.h"
#include "app/AppleShortcutService.h"
#include "ui/main/ContentView.h"
#include "model/AccessibilityAppWorkspace.h"
#include "platform/Bundle.h"
#include "ui/main/MissingPageAlert.h"

#include <boost/url/parse.hpp>

#include <unistd.h>

namespace quillory {

namespace {

// The main window's usage events, through the user's consent as every other event.
class ConsentedAnalytics final : public platform::Analytics {
public:
    explicit ConsentedAnalytics(quillory::Analytics& analytics) : analytics_(analytics) {}
    void initialize(std::string, std::string) override {}
    void enableAutomaticSessionEvents() override {}
    void logEvent(std::string name, std::optional<platform::PropertyMap> properties) override {
        analytics_.logEvent(std::move(name), std::move(properties));
    }
    void identify(platform::PropertyMap) override {}

private:
    quillory::Analytics& analytics_;
};

} // namespace

ApplicationWindows::ApplicationWindows(Services services) : services_(std::move(services)) {
    auto& app = services_.app;
    auto& platform = app.platform;
    analytics_ = std::make_unique<quillory::Analytics>(quillory::Analytics::Services{
        platform.defaults, platform.bundle, platform.dispatcher.mainQueue(), platform.dispatcher.clock(), app.locale, app.logger,
        app.store(), nullptr, nullptr, services_.http});
    headerAnalytics_ = std::make_unique<ConsentedAnalytics>(*analytics_);
    if (app.hasContentView())
        app.contentView().setShellParts([this](const std::shared_ptr<Macro>& macro) { showRepeatPrompt(macro); },
                                        [this] { arrow_.dismiss(); }, headerAnalytics_.get());
    if (app.hasContentView()) app.contentView().setShowMainWindow([this] { showMainWindow(); });
    if (services_.http)
        iconCache_ = std::make_unique<AppIconCache>(AppIconCache::Services{platform.files, platform.workspace, services_.shell.images,
                                                                           *services_.http, platform.dispatcher, app.logger, &app.apps(),
                                                                           platform.bundle.bundleIdentifier()});
    connectEditor();
}

void ApplicationWindows::connectEditor() {
    auto& app = services_.app;
    AppContext::EditorSources sources;
    sources.logEvent = [this](std::string name, platform::PropertyMap properties) {
        analytics_->logEvent(std::move(name), std::move(properties));
    };
    if (iconCache_) {
        auto& files = app.platform.files;
        auto& images = services_.shell.images;
        // The cached file as the page takes it: decoded and written again as PNG.
        sources.appIconPNG = [this, &files, &images](const std::string& id) -> std::optional<platform::Bytes> {
            const auto file = iconCache_->iconFileURL(id, true);
            if (!file) return std::nullopt;
            const auto bytes = files.read(*file);
            const auto image = bytes ? images.decode(*bytes) : std::nullopt;
            return image ? images.encodePng(*image) : std::nullopt;
        };
        sources.faviconPNG = [this, &images](const std::string& domain) -> std::optional<platform::Bytes> {
            const auto image = iconCache_->favicon(domain);
            return image ? images.encodePng(*image) : std::nullopt;
        };
        iconCache_->subscriberStorage += iconCache_->iconAvailableSubject.subscribe(
            [&app](const std::string& key) { app.editorIconAvailable.send(key); });
    }
    app.connectEditorSources(std::move(sources));
}

ApplicationWindows::~ApplicationWindows() {
    // The main view outlives these windows: it must not reach them any more.
    services_.app.connectEditorSources({});
    if (services_.app.hasContentView()) services_.app.contentView().setShellParts({}, {}, nullptr);
}

AppDelegate::Services ApplicationWindows::delegateServices() {
    auto& app = services_.app;
    AppDelegate::Services s{.app = app, .shell = services_.shell};
    s.mainWindowController = [this]() -> MainWindowController* { return mainWindowController(); };
    s.showAbout = [this] { showAbout(); };
    s.showPreferences = [this] { showPreferences(); };
    s.onboarding = {
        .open = [this] { openOnboarding(); },
        .isVisible = [this] { return onboarding_ && onboarding_->window() && onboarding_->window()->isVisible(); },
        // At the step it had reached; made anew when it never was.
        .show = [this] {
            if (onboarding_)
                onboarding_->show();
            else
                openOnboarding();
        },
        .close = [this] { if (onboarding_ && onboarding_->window()) onboarding_->window()->close(); },
    };
    s.arrow = {.closeWindow = [this] { arrow_.hideWindow(); }, .dismiss = [this] { arrow_.dismiss(); }};
    s.setUpCrashReporting = [this] { analytics_->setUpCrashReporting(); };
    s.startAnalytics = [this](const std::string& userID) { analytics_->start(userID); };
    s.postOnboardingStartedEvent = [this] { analytics_->postOnboardingStartedEvent(); };
    s.startAppIconCache = [this] {
        if (!iconCache_) return;
        iconCache_->createFolders();
        iconCache_->start();
    };
    s.shortcutsToolPresent = [&app] { return AppleShortcutService::isToolInstalled(app.platform.processes); };
    s.chromeExtensionPage = platform::Url(services_.chromeStorePage);
    s.firefoxExtensionPage = platform::Url(services_.firefoxStorePage);
    return s;
}

ContentViewWindowController* ApplicationWindows::mainWindowController() {
    auto& app = services_.app;
    if (!main_ && app.hasContentView()) {
        ContentViewWindowController::Services s{services_.shell, app.platform.screens, app.platform.dispatcher.mainQueue()};
        if (auto* checker = app.versionChecker()) s.checkExtensionVersion = ContentViewWindowController::versionChecks(*checker);
        main_ = std::make_unique<ContentViewWindowController>(std::move(s), app.contentView());
    }
    return main_.get();
}

void ApplicationWindows::showMainWindow() {
    if (auto* controller = mainWindowController()) controller->show();
}

void ApplicationWindows::showAbout() {
    auto& app = services_.app;
    if (!about_)
        about_ = std::make_unique<AboutViewWindowController>(
            AboutViewWindowController::Services{services_.shell, app.platform.dispatcher.mainQueue()},
            AboutView{.bundle = app.platform.bundle, .localizer = app.localizer, .workspace = app.platform.workspace});
    if (auto window = about_->window()) {
        about_->showWindow();
        window->center();
    }
}

Promise<void> ApplicationWindows::ping(ExtensionSupportedBrowser browser) { return services_.app.pingExtension(browser); }

void ApplicationWindows::openExtensionStorePage(std::string_view url, std::string_view bundleId) {
    const auto parsed = boost::urls::parse_uri(url);
    if (!parsed) return;
    services_.app.apps().openURL(platform::Url(*parsed), bundleId);
}

void ApplicationWindows::showPreferences() {
    auto& app = services_.app;
    if (!preferences_) {
        PreferencesServices s{app.platform.dispatcher.mainQueue(), app.store(),           app.platform.defaults,
                              app.platform.files,                  app.systemEventListener(), app.platform.keyboardLayout,
                              services_.shell.windows,             services_.shell.appHost, services_.shell.alerts,
                              services_.shell.panels,              services_.shell.menus};
        s.browserEvents = &app.browserEventListener();
        s.requestPing = [this](ExtensionSupportedBrowser b) { return ping(b); };
        s.openExtensionStorePage = [this](std::string_view url, std::string_view id) { openExtensionStorePage(url, id); };
        s.chromeStorePage = services_.chromeStorePage;
        s.firefoxStorePage = services_.firefoxStorePage;
        preferences_ = std::make_unique<PreferencesViewWindowController>(std::move(s));
    }
    preferences_->show();
}

RepeatMacroWindowController& ApplicationWindows::repeatPrompt() {
    auto& app = services_.app;
    if (!repeat_)
        repeat_ = std::make_unique<RepeatMacroWindowController>(RepeatMacroWindowController::Services{
            services_.shell.windows, app.platform.dispatcher.mainQueue(),
            {app.store(), app.platform.defaults, app.platform.inputState, app.platform.keyboardLayout, services_.shell.appHost,
             app.keyboardShortcutActionSubject}});
    return *repeat_;
}

void ApplicationWindows::showRepeatPrompt(const std::shared_ptr<Macro>& macro) {
    repeatPrompt().show(macro ? RepeatMacroWindowLabelType(RepeatMacroLabelMacro{macro}) : RepeatMacroLabelLastRecorded{});
}

void ApplicationWindows::showMenuBarIconArrow() {
    auto& platform = services_.app.platform;
    auto& controller = arrow_.replace(std::make_unique<MenuBarIconArrowViewWindowController>(MenuBarIconArrowViewWindowController::Services{
        services_.shell, platform.accessibility, platform.workspace, platform.screens, platform.bundle,
        platform.dispatcher.mainQueue(), static_cast<platform::Pid>(::getpid())}));
    controller.show();
}

void ApplicationWindows::openOnboarding() {
    auto& app = services_.app;
    auto& platform = app.platform;
    OnboardingServices s{platform.dispatcher.mainQueue(), platform.defaults, platform.accessibility, platform.workspace,
                         services_.shell.appHost};
    s.browserEvents = &app.browserEventListener();
    s.requestPing = [this](ExtensionSupportedBrowser b) { return ping(b); };
    s.shouldLaunchAtLogin = [&app] { return app.store().settings().shouldLaunchAtLogin(); };
    s.setShouldLaunchAtLogin = [&app](bool on) { app.store().settings().setShouldLaunchAtLogin(app.store(), on); };
    s.setUpStatusItem = [this] { if (delegate) delegate->setUpStatusItem(); };
    s.openMainWindow = [this] { if (delegate) delegate->openMainWindow(); };
    s.showMenuBarIconArrow = [this] { showMenuBarIconArrow(); };
    s.orderOnboardingWindowBack = [this] { if (onboarding_ && onboarding_->window()) onboarding_->window()->orderBack(); };
    s.setUpCrashReporting = [this] { analytics_->setUpCrashReporting(); };
    s.startAnalytics = [this, &app] { analytics_->start(app.store().settings().userID()); };
    s.openWebPage = [&app](std::string_view url) {
        if (const auto parsed = boost::urls::parse_uri(url)) (void)app.platform.workspace.openUrl(platform::Url(*parsed));
    };
    s.openExtensionStorePage = [this](std::string_view url, std::string_view id) { openExtensionStorePage(url, id); };
    s.chromeStorePage = services_.chromeStorePage;
    s.firefoxStorePage = services_.firefoxStorePage;
    s.showMissingPage = [this, &app] {
        if (onboarding_ && onboarding_->window())
            services_.shell.alerts.beginSheet(*onboarding_->window(), missingPageAlert(app.localizer), [](platform::AlertAnswer) {});
    };
    s.videos = &services_.shell.videos;
    s.bundle = &platform.bundle;
    // The window's earlier view goes with its window: the new controller draws the new one.
    onboardingKeys_ = {};
    onboarding_.reset();
    onboardingView_ = std::make_unique<OnboardingView>(std::move(s));
    onboarding_ = std::make_unique<OnboardingViewWindowController>(
        OnboardingViewWindowController::Services{services_.shell, platform.dispatcher.mainQueue()},
        [view = onboardingView_.get()] { return view->render(); });
    onboardingView_->changed = [this] {
        if (onboarding_ && onboarding_->window() && onboarding_->window()->content()) onboarding_->window()->content()->setNeedsRender();
    };
    // Return goes forward, whichever control has the focus.
    if (auto window = onboarding_->window())
        onboardingKeys_ = window->addEventFilter([this, &layout = platform.keyboardLayout](const platform::LocalEvent& event) {
            if (event.type != platform::EventType::keyDown || layout.keyNameForCode(event.keyCode).value_or("") != "return")
                return true;
            if (!onboardingView_ || !onboarding_) return true;
            const auto* button = onboarding_->contentHost().find(onboardingView_->defaultButton());
            if (!button || !button->attrs.enabled || button->attrs.hidden) return true;
            platform::callHandler(button->on.tap);
            return false;
        });
    onboarding_->show();
    onboardingView_->appear();
}

} // namespace quillory
