#include "input/EnhancedAXModeManager.h"

#include "input/WindowIdentification.h"
#include "model/AccessibilityAppWorkspace.h"
#include "model/testing/RecordingLogTesting.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using platform::AXValue;
constexpr const char* electronFramework = "Contents/Frameworks/Electron Framework.framework";

struct EnhancedAXMode : ::testing::Test {
    sim::SimDesktop desk;
    testing::RecordingLog log;
    std::vector<std::string> crashReports;
    AccessibilityAppWorkspace apps{desk.workspace(), desk.bundle(), log, desk.loop()};
    EnhancedAXModeManager manager{{desk.workspace(), desk.accessibility(), desk.files(), desk.defaults(), log,
                                   desk.loop(), apps.runningAppsChanged().publisher(),
                                   [this](const std::string& text) { crashReports.push_back(text); }}};

    sim::SimApp install(const std::string& id, bool electron, bool running = true) {
        return desk.installApp({.bundleId = id, .name = id, .bundlePath = "/Applications/" + id + ".app",
                                .running = running, .bundleFiles = electron ? std::vector<std::string>{electronFramework}
                                                                            : std::vector<std::string>{}});
    }
    void browsersSetting(bool on) { desk.defaults().set(EnhancedAXModeManager::shouldEnableInBrowsersKey, on); }

    // "<bundle id> <attribute>=<value>" for every write, in order.
    std::vector<std::string> writes() {
        std::vector<std::string> out;
        for (const auto& write : desk.accessibility().writes()) {
            auto app = desk.accessibility().appOf(write.element);
            out.push_back(desk.model().apps.at(*app)->bundleId + " " + write.name + "=" +
                          (std::get<bool>(write.value) ? "true" : "false"));
        }
        return out;
    }
    std::vector<std::string> bundleIDs(const std::vector<platform::RunningApp>& list) {
        std::vector<std::string> out;
        for (const auto& app : list) out.push_back(app.bundleId.value_or(""));
        return out;
    }
    std::string cacheText() {
        auto bytes = desk.files().read(manager.electronCachePath());
        return bytes ? std::string(bytes->begin(), bytes->end()) : "";
    }
};

TEST_F(EnhancedAXMode, theBrowsersSettingWidensTheTargets) {
    for (auto id : {"com.hnc.Discord", "com.tinyspeck.slackmacgap"}) install(id, true);
    for (auto id : {"org.mozilla.firefox", "com.google.Chrome", "com.brave.Browser", "com.example.notes"}) install(id, false);

    EXPECT_EQ(bundleIDs(manager.runningTargetApps()), (std::vector<std::string>{"com.hnc.Discord", "org.mozilla.firefox"}));
    browsersSetting(true);
    EXPECT_EQ(bundleIDs(manager.runningTargetApps()),
              (std::vector<std::string>{"com.hnc.Discord", "org.mozilla.firefox", "com.google.Chrome", "com.brave.Browser"}));
}

TEST_F(EnhancedAXMode, enableLeavesFirefoxOutReappliesOnLaunchAndDisableSwitchesEveryTargetOff) {
    browsersSetting(true);
    install("com.hnc.Discord", true);
    install("org.mozilla.firefox", false);
    install("com.tinyspeck.slackmacgap", true);  // Electron, but no target
    auto chrome = install("com.google.Chrome", false, false);

    manager.enable(true);
    EXPECT_EQ(writes(), std::vector<std::string>{"com.hnc.Discord AXManualAccessibility=true"});

    desk.workspace().launchNow(chrome.index());
    desk.loop().runUntilIdle();
    EXPECT_EQ(writes().back(), "com.google.Chrome AXEnhancedUserInterface=true");
    EXPECT_EQ(writes().size(), 3u);  // Discord again, then Chrome

    manager.disable();
    EXPECT_FALSE(manager.isOn());
    const auto all = writes();
    EXPECT_EQ(std::vector(all.begin() + 3, all.end()),
              (std::vector<std::string>{"com.hnc.Discord AXManualAccessibility=false",
                                        "org.mozilla.firefox AXEnhancedUserInterface=false",
                                        "com.google.Chrome AXEnhancedUserInterface=false"}));
    desk.workspace().terminateNow(chrome.index());
    desk.loop().runUntilIdle();
    EXPECT_EQ(writes().size(), 6u);
}

TEST_F(EnhancedAXMode, enableForAppsSwitchesListedElectronAppsThatRunOnce) {
    install("com.tinyspeck.slackmacgap", true);
    install("com.example.notes", false);
    install("com.example.twice", true);
    desk.installApp({.bundleId = "com.example.twice", .name = "Twice 2", .bundlePath = "/Applications/Twice 2.app",
                     .running = true});
    const AccessibilityApp slack{"Slack", "com.tinyspeck.slackmacgap"};
    manager.enableForApps({slack, {"Notes", "com.example.notes"}, {"Twice", "com.example.twice"}, slack});
    EXPECT_EQ(writes(), std::vector<std::string>{"com.tinyspeck.slackmacgap AXManualAccessibility=true"});

    manager.disable();  // Slack is no target, so it stays on
    EXPECT_EQ(writes().size(), 1u);
}

TEST_F(EnhancedAXMode, theElectronCacheAnswersFirstAndGrowsByOneEntryPerApplication) {
    auto electronButCachedFalse = install("com.example.became-electron", true);
    auto cachedTrue = install("com.example.cached-electron", false);
    auto fresh = install("com.example.fresh", true);
    auto bundleless = desk.installApp({.bundleId = "com.example.bundleless", .name = "B", .running = true});
    auto find = [&](const sim::SimApp& app) { return *NSRunningApplication::runningApplication(desk.workspace(), app.bundleId()); };

    desk.files().seedFile(manager.electronCachePath(),
                          R"({"com.example.became-electron":false,"com.example.cached-electron":true})");
    EXPECT_FALSE(manager.isElectronApp(find(electronButCachedFalse)));
    EXPECT_TRUE(manager.isElectronApp(find(cachedTrue)));
    EXPECT_FALSE(manager.isElectronApp(find(bundleless)));
    EXPECT_TRUE(desk.files().changes().empty());

    EXPECT_TRUE(manager.isElectronApp(find(fresh)));
    const auto changesAfterFirstLook = desk.files().changes().size();
    EXPECT_TRUE(manager.isElectronApp(find(fresh)));
    EXPECT_EQ(desk.files().changes().size(), changesAfterFirstLook);
    EXPECT_EQ(cacheText(), R"({"com.example.became-electron":false,"com.example.cached-electron":true,"com.example.fresh":true})");

    desk.files().seedFile(manager.electronCachePath(), "{not json");
    EXPECT_TRUE(manager.isElectronApp(find(electronButCachedFalse)));
    EXPECT_EQ(cacheText(), R"({"com.example.became-electron":true})");
}

TEST_F(EnhancedAXMode, aCacheThatCannotBeWrittenIsLoggedAndReportedAndTheAnswerStands) {
    auto fresh = install("com.example.fresh", true);
    for (bool consent : {false, true}) {
        SCOPED_TRACE(consent);
        desk.defaults().set("isCrashReportingEnabled", consent);
        log.lines.clear();
        log.echoedLines.clear();
        desk.files().failNext(sim::FileOp::writeAtomically, manager.electronCachePath(), platform::IoError::noSpace);
        EXPECT_TRUE(manager.isElectronApp(*NSRunningApplication::runningApplication(desk.workspace(), fresh.bundleId())));
        const std::vector<std::string> expected{"Error trying to persist Electron app cache", "noSpace"};
        EXPECT_EQ(log.lines, expected);
        EXPECT_EQ(log.echoedLines, expected);
    }
    EXPECT_EQ(crashReports, std::vector<std::string>{"Error trying to persist Electron app cache: noSpace"});
}

} // namespace
} // namespace quillory
