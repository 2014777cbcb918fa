#include "app/AppDelegate.h"

#include "app/testing/AppDelegateTesting.h"
#include "browser/SupportedBrowsers.h"
#include "platform/sim/SimSingleInstance.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillory {
namespace {

using testing::DelegateOnSimulatedDesktop;

struct StartUp : ::testing::Test, DelegateOnSimulatedDesktop {
    platform::Path sentinel() {
        return desk.files().knownFolder(platform::KnownFolder::appState) / AppDelegate::safeModeSentinelName;
    }
    bool hasStatusItem() { return desk.menus().statusItem() != nullptr; }
    bool consoleHas(std::string_view line) const {
        return std::ranges::any_of(console, [&](const std::string& l) { return l.find(line) != std::string::npos; });
    }
};

TEST_F(StartUp, aSentinelLeftByAnUnfinishedLaunchShowsTheAlertRemovesItAndQuitsBeforeAnythingStarts) {
    (void)desk.files().createDirectories(sentinel().parent_path());
    (void)desk.files().write(sentinel(), std::span<const std::uint8_t>());
    setDefault("hasBeenLaunchedBefore-2", true);
    desk.alerts().queueModalAnswer({});
    launch();

    ASSERT_EQ(desk.alerts().shown().size(), 1u);
    const auto& alert = desk.alerts().shown()[0].spec;
    EXPECT_EQ(alert.messageText, "Quillory didn't launch properly");
    EXPECT_EQ(alert.informativeText, "Something went wrong the last time Quillory tried to open. Please update "
                                     "Quillory, or reach out to " + app->supportAddress());
    EXPECT_NE(app->supportAddress().find('@'), std::string::npos);
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(desk.files().exists(sentinel()));
    EXPECT_EQ(desk.appHost().terminations(), 1);
    EXPECT_TRUE(trace.empty()) << trace.front();
    EXPECT_FALSE(hasStatusItem());

    // The next launch is a normal one.
    trace.clear();
    launch();
    EXPECT_EQ(desk.alerts().shown().size(), 1u);
    EXPECT_TRUE(hasStatusItem());
    EXPECT_EQ(desk.appHost().terminations(), 1);
}

TEST_F(StartUp, aNormalLaunchRunsEveryStepInOrderAndLeavesNoSentinel) {
    setDefault("hasBeenLaunchedBefore-2", true);
    setDefault("isUsageDataCollectionEnabled", true);
    desk.installApp({.bundleId = std::string(AppDelegate::loginItemLauncherBundleIdentifier),
                     .name = "QuilloryAutoLauncher",
                     .running = true});
    desk.accessibility().setTrusted(false);
    // What each step finds when it runs: the sentinel exists while they run, the launcher is told to quit before
    // analytics start, and the missing trust is logged before the icon cache starts.
    std::vector<std::string> found;
    launch({}, [&](AppDelegate::Services& services) {
        services.setUpCrashReporting = [&] {
            trace.push_back("crash reporting");
            auto bytes = desk.files().read(sentinel());
            found.push_back(bytes ? std::string(bytes->begin(), bytes->end()) : "no sentinel");
        };
        services.startAnalytics = [&](const std::string& userID) {
            trace.push_back("analytics started");
            found.push_back(userID == app->settings.userID() ? "user id" : "another id");
            found.push_back(desk.notifications().posted().empty() ? "launcher running" : "launcher told to quit");
        };
        services.startAppIconCache = [&] {
            trace.push_back("icon cache started");
            found.push_back(consoleHas("Bad permissions!") ? "permissions logged" : "permissions not logged");
        };
    });
    EXPECT_EQ(desk.appHost().activationPolicy(), platform::ActivationPolicy::accessory);

    EXPECT_EQ(trace, (std::vector<std::string>{"crash reporting", "analytics started", "icon cache started",
                                               "main window shown"}));
    EXPECT_EQ(found, (std::vector<std::string>{"boot started", "user id", "launcher told to quit", "permissions logged"}));
    ASSERT_EQ(desk.notifications().posted().size(), 1u);
    EXPECT_EQ(desk.notifications().posted()[0].name, "killQuilloryAutoLauncher");
    EXPECT_EQ(desk.notifications().posted()[0].object, simulated.bundle.bundleIdentifier());
    EXPECT_EQ(std::ranges::count_if(console, [](const std::string& l) { return l.find("Bad permissions!") != std::string::npos; }), 1);
    EXPECT_FALSE(desk.files().exists(sentinel()));
    ASSERT_TRUE(hasStatusItem());
    EXPECT_EQ(desk.menus().statusItem()->image(), "menu-bar-icon");
    EXPECT_TRUE(mainWindow.window()->isVisible());
    // The two hidings, also in the tray's menu.
    for (auto id : {statusMenuItem::signUpForNewsletter, statusMenuItem::runAppleShortcut}) {
        EXPECT_TRUE(menuItem(id).hidden) << id;
        EXPECT_TRUE(platform::findItem(desk.menus().statusItem()->menu().items, id)->hidden) << id;
    }
}

TEST_F(StartUp, withoutConsentOrLauncherNeitherAnalyticsStartNorIsAnythingPosted) {
    setDefault("hasBeenLaunchedBefore-2", true);
    shortcutsTool = true;
    launch();
    EXPECT_EQ(trace, (std::vector<std::string>{"crash reporting", "icon cache started", "main window shown"}));
    EXPECT_TRUE(desk.notifications().posted().empty());
    EXPECT_FALSE(consoleHas("Bad permissions!"));
    // A present Shortcuts tool leaves its item as the menu has it.
    EXPECT_FALSE(menuItem(statusMenuItem::runAppleShortcut).hidden);
    EXPECT_TRUE(menuItem(statusMenuItem::signUpForNewsletter).hidden);
}

TEST_F(StartUp, twoRunningLaunchersAreNotToldToQuit) {
    setDefault("hasBeenLaunchedBefore-2", true);
    for (int copy = 0; copy < 2; ++copy)
        desk.installApp({.bundleId = std::string(AppDelegate::loginItemLauncherBundleIdentifier),
                         .name = "QuilloryAutoLauncher",
                         .running = true});
    ASSERT_EQ(std::ranges::count_if(desk.workspace().runningApplications(), [](const platform::RunningApp& running) {
                  return running.bundleId == AppDelegate::loginItemLauncherBundleIdentifier;
              }), 2);
    launch();
    EXPECT_TRUE(desk.notifications().posted().empty());
}

TEST_F(StartUp, aFirstLaunchOpensOnboardingWithoutMainWindowOrStatusItemEvenWhenAutoLaunched) {
    for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"isAutoLaunched"}}) {
        trace.clear();
        launch(arguments);
        EXPECT_EQ(trace, (std::vector<std::string>{"crash reporting", "icon cache started", "onboarding started event",
                                                   "onboarding opened"}));
        EXPECT_FALSE(hasStatusItem());
        EXPECT_TRUE(menuItem(statusMenuItem::signUpForNewsletter).hidden);
        EXPECT_FALSE(desk.files().exists(sentinel()));
        delegate.reset();
    }
}

TEST_F(StartUp, anAutoLaunchClosesTheMainWindowAtOnceAndKeepsTheStatusItem) {
    setDefault("hasBeenLaunchedBefore-2", true);
    launch({"isAutoLaunched"});
    EXPECT_EQ(std::ranges::count(trace, "main window shown"), 1);
    EXPECT_FALSE(mainWindow.window()->isVisible());
    EXPECT_TRUE(hasStatusItem());
}

TEST_F(StartUp, reopeningBringsOnboardingBackUntilItHasFinishedElseTheMainWindowAndAlwaysAnswersFalse) {
    launch();
    trace.clear();
    EXPECT_FALSE(delegate->applicationShouldHandleReopen());
    EXPECT_EQ(trace, std::vector<std::string>{"onboarding shown"});

    // Closed with its close button: the main window could never set up, so onboarding comes back.
    onboardingVisible = false;
    trace.clear();
    EXPECT_FALSE(delegate->applicationShouldHandleReopen());
    EXPECT_EQ(trace, std::vector<std::string>{"onboarding shown"});

    setDefault("hasBeenLaunchedBefore-2", true);
    trace.clear();
    EXPECT_FALSE(delegate->applicationShouldHandleReopen());
    EXPECT_EQ(trace, std::vector<std::string>{"main window shown"});
    onboardingVisible = true;
    trace.clear();
    EXPECT_FALSE(delegate->applicationShouldHandleReopen());
    EXPECT_EQ(trace, std::vector<std::string>{"onboarding shown"});
}

TEST_F(StartUp, helpSaysThereIsNoContactPageInThisBuild) {
    launch();
    desk.alerts().queueModalAnswer({});
    const auto before = desk.alerts().shown().size();
    delegate->handleShowHelp();
    ASSERT_EQ(desk.alerts().shown().size(), before + 1);
    EXPECT_EQ(desk.alerts().shown().back().spec.messageText, "There is no such page in this build");
    EXPECT_TRUE(desk.workspace().openedUrls().empty());
}

TEST_F(StartUp, laterStartsOfTheProgramReopenItOrHandOverWhatToOpen) {
    setDefault("hasBeenLaunchedBefore-2", true);
    launch();
    sim::SimSingleInstance instance(desk.loop());
    ASSERT_EQ(instance.claim({}), platform::SingleInstance::Role::primary);
    delegate->acceptLaterStarts(instance);
    mainWindow.window()->close();
    trace.clear();

    instance.startAgain({});
    desk.loop().runUntilIdle();
    EXPECT_EQ(trace, std::vector<std::string>{"main window shown"});
    EXPECT_TRUE(mainWindow.window()->isVisible());

    instance.startAgain({"quillory://run-macro/x"});
    desk.loop().runUntilIdle();
    EXPECT_TRUE(consoleHas("Opening URLs: [quillory://run-macro/x]"));

    // A start while another instance runs hands its arguments over.
    sim::SimSingleInstance second(desk.loop());
    second.setAnotherInstanceRuns(true);
    const std::vector<std::string> file{"/tmp/a.quillory"};
    EXPECT_EQ(second.claim(file), platform::SingleInstance::Role::handedOver);
    EXPECT_EQ(second.handedOver(), std::vector<std::vector<std::string>>{file});
}

TEST_F(StartUp, resigningActiveSendsItsCommand) {
    launch();
    desk.appHost().resignActive();
    desk.loop().runUntilIdle();
    EXPECT_EQ(std::ranges::count(commandNames(), "appWillResignActive"), 1);
}

TEST_F(StartUp, aChangeOfTheAppearanceTellsChromeAndThenFirefox) {
    launch();
    ExtensionPortReader ports(desk.files(), simulated.bundle, app->logger);
    for (auto [browser, port] : {std::pair{ExtensionSupportedBrowser::chrome, "7001"},
                                 std::pair{ExtensionSupportedBrowser::firefox, "7002"}}) {
        const auto path = ports.portFilePath(browser);
        ASSERT_TRUE(desk.files().createDirectories(path.parent_path()));
        ASSERT_TRUE(desk.files().write(path, std::span(reinterpret_cast<const std::uint8_t*>(port), 4)));
    }
    const auto before = client.calls().size();
    desk.notifications().setAppearance(true);
    desk.loop().runUntilIdle();
    const auto calls = client.calls();
    ASSERT_EQ(calls.size(), before + 2);
    EXPECT_NE(calls[before].url.find(":7001"), std::string::npos) << calls[before].url;
    EXPECT_NE(calls[before + 1].url.find(":7002"), std::string::npos) << calls[before + 1].url;
    EXPECT_NE(calls[before].body.find("theme change"), std::string::npos) << calls[before].body;
}

} // namespace
} // namespace quillory
