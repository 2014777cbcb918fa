#include "app/AppContext.h"
#include "app/testing/AppTesting.h"
#include "app/OnboardingView.h"
#include "browser/testing/BrowserTesting.h"
#include "browser/WebServer.h"
#include "platform/sim/SimUi.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using Screen = OnboardingView::Screen;

struct Onboarding : ::testing::Test {
    sim::SimDesktop desk;
    testing::SimulatedServices simulated{desk};
    sim::SimHttpServer server;
    AppContext app{simulated.services, {.httpServer = &server}};
    std::vector<std::string> calls;
    bool launchAtLogin = false;
    // Each browser's ping: answered, refused, or never answered.
    std::optional<bool> chromeAnswers, firefoxAnswers;

    OnboardingServices services() {
        OnboardingServices s{desk.loop().mainQueue(), desk.defaults(), desk.accessibility(), desk.workspace(), desk.appHost()};
        s.browserEvents = &app.browserEventListener();
        s.requestPing = [this](ExtensionSupportedBrowser browser) {
            const auto answer = browser == ExtensionSupportedBrowser::chrome ? chromeAnswers : firefoxAnswers;
            if (!answer) return Promise<void>();
            return *answer ? Promise<void>::fulfilled() : Promise<void>::rejected(Failure::of(std::string("no extension")));
        };
        s.shouldLaunchAtLogin = [this] { return launchAtLogin; };
        s.setShouldLaunchAtLogin = [this](bool on) {
            launchAtLogin = on;
            calls.push_back(on ? "launchAtLogin on" : "launchAtLogin off");
        };
        s.setUpStatusItem = [this] { calls.push_back("statusItem"); };
        s.openMainWindow = [this] { calls.push_back("openMainWindow"); };
        s.showMenuBarIconArrow = [this] { calls.push_back("arrow"); };
        s.orderOnboardingWindowBack = [this] { calls.push_back("orderBack"); };
        s.setUpCrashReporting = [this] { calls.push_back("crashReporting"); };
        s.startAnalytics = [this] { calls.push_back("analytics"); };
        s.logAnalyticsEvent = [this](std::string name) { calls.push_back("event " + name); };
        s.openWebPage = [this](std::string_view url) { calls.push_back("open " + std::string(url)); };
        s.showMissingPage = [this] { calls.push_back("missing page"); };
        s.openExtensionStorePage = [this](std::string_view url, std::string_view id) {
            calls.push_back("store " + std::string(url) + " in " + std::string(id));
        };
        s.chromeStorePage = "https://chrome.example/quillory";
        s.firefoxStorePage = "https://firefox.example/quillory";
        return s;
    }
    std::unique_ptr<OnboardingView> view;
    std::shared_ptr<platform::ViewHost> host;
    void open() {
        view = std::make_unique<OnboardingView>(services());
        host = std::make_shared<platform::ViewHost>(desk.loop().mainQueue(), [this] { return view->render(); });
        view->changed = [this] { host->setNeedsRender(); };
        desk.ui().show(*host);
        view->appear();
        desk.loop().runUntilIdle();
    }
    bool tap(std::string_view id) {
        const bool tapped = desk.ui().tap(desk.ui().find(*host, id));
        desk.loop().runUntilIdle();
        return tapped;
    }
    const platform::ViewNode* find(std::string_view id) { return host->find(id); }
    // The permission polls waiting for their next half-second check.
    int pollsWaiting() {
        return int(std::ranges::count_if(desk.loop().pendingTimers(), [](const auto& t) {
            return t.mode == TimerMode::defaultOnly && t.interval == Duration::zero() && t.dueIn <= std::chrono::milliseconds(500);
        }));
    }
    void chromeEvent() {
        (void)server.deliver(testing::extensionPost(
            R"({"eventType": "activeTabURLChanged", "browserEvent": {"browserName": "chrome", "newURL": "https://example.org/"}})",
            WebServer::productionPort));
        desk.loop().runUntilIdle();
    }
};

TEST_F(Onboarding, theTransitionsTableStepByStep) {
    desk.accessibility().setTrusted(false);
    open();
    struct Move {
        std::string tap;
        Screen shown;
    } moves[] = {
        {"step1.continue", Screen::step2},  {"step2.back", Screen::step1},        {"step1.continue", Screen::step2},
        {"step2.skip", Screen::confirmation}, {"confirmation.goBack", Screen::step2}, {"step2.skip", Screen::confirmation},
        {"confirmation.continue", Screen::step3}, {"step3.back", Screen::confirmation}, {"confirmation.continue", Screen::step3},
        {"step3.continue", Screen::step4},  {"step4.back", Screen::step3},        {"step3.continue", Screen::step4},
    };
    EXPECT_EQ(view->shownScreen(), Screen::step1);
    for (const auto& m : moves) {
        EXPECT_TRUE(tap(m.tap)) << m.tap;
        EXPECT_EQ(view->shownScreen(), m.shown) << m.tap;
        // Exactly the shown screen is in place; the others wait to its sides.
        EXPECT_EQ(view->offset(m.shown), 0) << m.tap;
    }
    EXPECT_EQ(view->offset(Screen::step5), 600);
    EXPECT_EQ(view->offset(Screen::step1), -600);
    // Without the permission the step cannot be left forwards.
    EXPECT_FALSE(find("step4.continue"));
    EXPECT_FALSE(find("step1.back"));
    EXPECT_FALSE(find("confirmation.back"));

    desk.accessibility().setTrusted(true);
    Move granted[] = {
        {"step4.openSettings", Screen::step4}, {"step4.continue", Screen::step5}, {"step5.back", Screen::step4},
        {"step4.continue", Screen::step5},     {"step5.continue", Screen::step6}, {"step6.back", Screen::step5},
        {"step5.continue", Screen::step6},
    };
    for (const auto& m : granted) {
        EXPECT_TRUE(tap(m.tap)) << m.tap;
        EXPECT_EQ(view->shownScreen(), m.shown) << m.tap;
        EXPECT_EQ(view->offset(m.shown), 0) << m.tap;
    }
    EXPECT_EQ(view->stepNumber(), 6);
    EXPECT_EQ(view->offset(Screen::step5), -600);
}

TEST_F(Onboarding, arrivingAtTheLastStepFinishesAndGoingThereAgainFinishesAgain) {
    open();
    for (const auto* id : {"step1.continue", "step2.skip", "confirmation.continue", "step3.continue", "step4.continue"}) tap(id);
    ASSERT_EQ(view->shownScreen(), Screen::step5);
    EXPECT_TRUE(tap("step5.continue"));
    EXPECT_EQ(view->shownScreen(), Screen::step6);
    EXPECT_EQ(calls, (std::vector<std::string>{"crashReporting", "analytics", "event usageDataCollectionEnabled",
                                               "launchAtLogin on", "statusItem", "arrow"}));
    EXPECT_EQ(platform::boolean(desk.defaults(), hasBeenLaunchedBeforeKey), true);
    EXPECT_TRUE(find("step6.launchAtLogin")->attrs.on);

    desk.ui().toggle(desk.ui().find(*host, "step6.launchAtLogin"));
    desk.loop().runUntilIdle();
    EXPECT_FALSE(launchAtLogin);
    calls.clear();
    tap("step6.back");
    tap("step5.continue");
    EXPECT_TRUE(launchAtLogin);
    EXPECT_EQ(calls, (std::vector<std::string>{"crashReporting", "analytics", "event usageDataCollectionEnabled",
                                               "launchAtLogin on", "statusItem", "arrow"}));
    calls.clear();
    tap("step6.open");
    EXPECT_EQ(calls, std::vector<std::string>{"openMainWindow"});
}

TEST_F(Onboarding, quittingBeforeTheLastStepLeavesTheFirstLaunchUndone) {
    open();
    for (const auto* id : {"step1.continue", "step2.skip", "confirmation.continue", "step3.continue", "step4.continue"}) tap(id);
    EXPECT_FALSE(desk.defaults().object(hasBeenLaunchedBeforeKey));
    EXPECT_TRUE(calls.empty());
}

TEST_F(Onboarding, bothPrivacyChoicesAreStoredAndTelemetryStartsOnlyWithConsent) {
    open();
    for (const auto* id : {"step1.continue", "step2.skip", "confirmation.continue", "step3.continue", "step4.continue"}) tap(id);
    // A click on a toggle's description flips it, as the toggle does.
    EXPECT_TRUE(tap("step5.crashReports.description"));
    desk.ui().toggle(desk.ui().find(*host, "step5.usageData.toggle"));
    desk.loop().runUntilIdle();
    EXPECT_FALSE(view->shouldSendCrashReports);
    EXPECT_FALSE(view->shouldSendUsageData);
    tap("step5.continue");
    EXPECT_EQ(platform::boolean(desk.defaults(), isCrashReportingEnabledKey), false);
    EXPECT_EQ(platform::boolean(desk.defaults(), isUsageDataCollectionEnabledKey), false);
    EXPECT_EQ(std::ranges::count(calls, std::string("analytics")), 0);
    EXPECT_EQ(std::ranges::count(calls, std::string("event usageDataCollectionEnabled")), 0);
    EXPECT_EQ(std::ranges::count(calls, std::string("crashReporting")), 1);
}

TEST_F(Onboarding, theExtensionFlagsFollowAPingsAnswerAndABrowsersFirstEvent) {
    chromeAnswers = false;
    desk.installApp({.bundleId = "org.mozilla.firefox", .name = "Firefox", .bundlePath = "/usr/lib/firefox"});
    desk.installApp({.bundleId = "org.example.editor", .name = "Editor", .running = true});
    desk.setFrontmost("org.example.editor");
    open();
    EXPECT_FALSE(view->hasChromeExtensionConnectivity());
    EXPECT_FALSE(view->hasChromeInstalled());
    EXPECT_TRUE(view->hasFirefoxInstalled());
    EXPECT_TRUE(view->isInstallButtonSecondary(ExtensionSupportedBrowser::chrome));
    EXPECT_FALSE(view->isInstallButtonSecondary(ExtensionSupportedBrowser::firefox));
    tap("step1.continue");
    EXPECT_TRUE(find("step2.skip"));

    // The first event from Chrome brings the program forward; later ones leave the front alone.
    chromeEvent();
    EXPECT_EQ(desk.workspace().frontmostApplication()->bundleId, desk.bundle().bundleIdentifier());
    desk.setFrontmost("org.example.editor");
    chromeEvent();
    EXPECT_EQ(desk.workspace().frontmostApplication()->bundleId, "org.example.editor");
    EXPECT_TRUE(view->hasChromeExtensionConnectivity());
    EXPECT_EQ(find("step2.chrome.install")->attrs.text, "Installed");
    EXPECT_TRUE(find("step2.chrome.check"));
    EXPECT_TRUE(view->isInstallButtonSecondary(ExtensionSupportedBrowser::firefox));
    EXPECT_TRUE(find("step2.continue"));
    EXPECT_FALSE(find("step2.skip"));

    EXPECT_TRUE(tap("step2.firefox.install"));
    EXPECT_EQ(calls.back(), "store https://firefox.example/quillory in org.mozilla.firefox");
}

TEST_F(Onboarding, aPingAnsweredConnectsThatBrowser) {
    firefoxAnswers = true;
    open();
    EXPECT_TRUE(view->hasFirefoxExtensionConnectivity());
    EXPECT_FALSE(view->hasChromeExtensionConnectivity());
}

TEST_F(Onboarding, thePermissionIsPolledEveryHalfSecondOnceItsButtonIsPressed) {
    desk.accessibility().setTrusted(false);
    open();
    for (const auto* id : {"step1.continue", "step2.skip", "confirmation.continue", "step3.continue"}) tap(id);
    EXPECT_FALSE(find("step4.continue"));
    EXPECT_TRUE(find("step4.video"));
    EXPECT_TRUE(find("step4.video")->attrs.on);
    // Nothing watches the permission before the button is pressed.
    EXPECT_EQ(pollsWaiting(), 0);

    // The press prompts once and checks at once: the first poll. The prompt could not turn the switch on and the
    // desktop has no accessibility settings to open: the step says which setting it is.
    EXPECT_TRUE(tap("step4.openSettings"));
    EXPECT_EQ(calls.back(), "orderBack");
    EXPECT_EQ(desk.accessibility().trustPrompts(), 1);
    EXPECT_EQ(pollsWaiting(), 1);
    ASSERT_TRUE(find("step4.settingsHint"));
    EXPECT_EQ(find("step4.settingsHint")->attrs.text,
              "Turn on assistive technologies in your desktop's accessibility settings, then come back here.");
    // A second press while it is missing starts one more chain; each chain keeps one poll waiting.
    EXPECT_TRUE(tap("step4.openSettings"));
    EXPECT_EQ(pollsWaiting(), 2);
    desk.loop().advance(std::chrono::milliseconds(500));
    EXPECT_EQ(pollsWaiting(), 2);
    EXPECT_FALSE(view->hasAXPermissions());
    EXPECT_FALSE(find("step4.continue"));

    // Granted before the third poll of each chain: both end there.
    desk.accessibility().setTrusted(true);
    desk.loop().advance(std::chrono::milliseconds(500));
    desk.loop().runUntilIdle();
    EXPECT_EQ(pollsWaiting(), 0);
    EXPECT_TRUE(view->hasAXPermissions());
    EXPECT_TRUE(find("step4.continue"));
    EXPECT_FALSE(find("step4.openSettings"));
    EXPECT_EQ(find("step4.success")->attrs.text, "Successfully enabled Accessibility permissions!");
    // On this desktop programs that were running before the bus came on cannot be read until restarted.
    EXPECT_TRUE(find("step4.restartNote"));
    EXPECT_FALSE(find("step4.video"));
}

TEST_F(Onboarding, aSwitchThePromptCannotTurnOnOpensTheDesktopsAccessibilitySettings) {
    desk.accessibility().setTrusted(false);
    desk.installApp({.bundleId = "kcm_access", .name = "Accessibility", .bundlePath = platform::Path("/usr/share/applications/kcm_access.desktop")});
    open();
    for (const auto* id : {"step1.continue", "step2.skip", "confirmation.continue", "step3.continue"}) tap(id);
    EXPECT_TRUE(tap("step4.openSettings"));
    ASSERT_EQ(desk.workspace().launches().size(), 1u);
    EXPECT_EQ(desk.workspace().launches()[0].bundlePath, platform::Path("/usr/share/applications/kcm_access.desktop"));
    EXPECT_FALSE(find("step4.settingsHint")) << "the settings show the switch themselves";
    EXPECT_EQ(pollsWaiting(), 1);
}

TEST_F(Onboarding, theMakersPagesSayThereIsNoneAndAGivenPageOpens) {
    desk.accessibility().setTrusted(true);
    open();
    for (const char* id : {"step1.eulaLink", "step1.continue", "step2.skip", "confirmation.continue", "step3.video",
                           "step3.continue", "step4.continue", "step5.policyLink"})
        EXPECT_TRUE(tap(id)) << id;
    EXPECT_EQ(calls, (std::vector<std::string>{"missing page", "missing page", "missing page"}));

    calls.clear();
    auto s = services();
    s.licenceAgreementPage = "https://example.org/eula";
    view = std::make_unique<OnboardingView>(std::move(s));
    host->setNeedsRender();
    desk.loop().runUntilIdle();
    EXPECT_TRUE(tap("step1.eulaLink"));
    EXPECT_EQ(calls, std::vector<std::string>{"open https://example.org/eula"});
}

TEST_F(Onboarding, everyStepSpeaksOfThisDesktop) {
    for (const bool trusted : {false, true}) {
        desk.accessibility().setTrusted(trusted);
        open();
        std::vector<std::string> texts;
        const auto collect = [&](const auto& self, const platform::ViewNode& node) -> void {
            if (!node.attrs.text.empty()) texts.push_back(node.attrs.text);
            for (const auto& child : node.children) self(self, child);
        };
        collect(collect, view->render());
        for (const auto& text : texts)
            for (const char* foreign : {"System Preferences", "Security & Privacy", "macOS", "menu bar", "\u2318"})
                EXPECT_EQ(text.find(foreign), std::string::npos) << text;
    }
}

TEST_F(Onboarding, aPermissionAlreadyGrantedShowsSuccessFromTheStart) {
    open();
    EXPECT_TRUE(view->hasAXPermissions());
    EXPECT_TRUE(find("step4.continue"));
}

} // namespace
} // namespace quillory
