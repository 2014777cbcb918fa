#include "app/Analytics.h"

#include "app/AppContext.h"
#include "app/testing/AppTesting.h"
#include "app/OnboardingView.h"
#include "platform/NullAnalytics.h"
#include "platform/NullCrashReporter.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimHttpClient.h"
#include "model/testing/MacroSaverTesting.h"
#include "model/testing/RecordingLogTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using platform::NullAnalytics;

using quillory::testing::CountingSaver;

std::shared_ptr<Macro> macroFrom(AppContext& app, ManualRunLoop& loop, std::string_view json) {
    static CountingSaver saver;
    auto parsed = json::parse(json);
    EXPECT_TRUE(parsed);
    auto macro = Macro::fromJson(*parsed, app.registry, MacroContext{loop, saver, app.undoManager});
    EXPECT_TRUE(macro) << macro.error().message();
    return *macro;
}

struct Telemetry : ::testing::Test {
    sim::SimDesktop desk;
    testing::SimulatedServices simulated{desk};
    std::unique_ptr<AppContext> app =
        std::make_unique<AppContext>(simulated.services, AppContext::Options{.storeOnly = true});
    NullAnalytics client;
    platform::NullCrashReporter crashes;
    sim::SimHttpClient http{desk.loop(), desk.files()};
    sim::SimBundle bundle{bundleWith({})};
    testing::RecordingLog log;
    Analytics analytics{{desk.defaults(), bundle, desk.loop(), desk.loop(), app->locale, log, app->store(), &client,
                         &crashes, &http}};

    static sim::SimBundleContents bundleWith(platform::PlistDictionary config) {
        sim::SimBundleContents contents;
        contents.config = platform::PlistValue(std::move(config));
        return contents;
    }
    void allow(bool usageData, bool crashReports = false) {
        desk.defaults().set(isUsageDataCollectionEnabledKey, usageData);
        desk.defaults().set("isCrashReportingEnabled", crashReports);
    }
    std::size_t identifies() const {
        return std::ranges::count_if(client.calls(), [](const NullAnalytics::Call& call) {
            return std::holds_alternative<NullAnalytics::Identified>(call);
        });
    }
};

TEST_F(Telemetry, nothingIsSentWithoutConsent) {
    allow(false);
    analytics.start("user-1");
    analytics.logEvent("startRecording", platform::PropertyMap{{"source", "menu item"}});
    analytics.rollUpIdentity();
    analytics.setUpCrashReporting();
    EXPECT_FALSE(analytics.identityRollupTimer.isValid());
    desk.loop().advance(2h);
    EXPECT_TRUE(client.calls().empty());
    EXPECT_TRUE(crashes.calls().empty());
}

TEST_F(Telemetry, withConsentStartSendsAppStartAndOneIdentifyEveryHourUntilConsentIsWithdrawn) {
    allow(true, true);
    analytics.start("user-1");
    ASSERT_GE(client.calls().size(), 4u);
    EXPECT_EQ(client.calls()[0], NullAnalytics::Call(NullAnalytics::SessionEventsEnabled{}));
    EXPECT_EQ(client.calls()[1], NullAnalytics::Call(NullAnalytics::Initialized{"", "user-1"}));
    EXPECT_EQ(client.calls()[2], NullAnalytics::Call(platform::AnalyticsEvent{"appStart", std::nullopt}));
    EXPECT_EQ(identifies(), 1u);
    desk.loop().advance(3600s);
    desk.loop().advance(3600s);
    EXPECT_EQ(identifies(), 3u);

    analytics.logEvent("runLastRecordedMacro");
    EXPECT_EQ(client.events().back().name, "runLastRecordedMacro");
    // Read at every call: withdrawing consent stops events and roll-ups at once.
    allow(false);
    analytics.logEvent("editAction");
    desk.loop().advance(3600s);
    EXPECT_EQ(client.events().back().name, "runLastRecordedMacro");
    EXPECT_EQ(identifies(), 3u);

    allow(false, true);
    analytics.setUpCrashReporting();
    EXPECT_EQ(std::vector(crashes.calls().begin(), crashes.calls().end()), (std::vector<platform::NullCrashReporter::Call>{
                                   platform::NullCrashReporter::Started{"", true},
                                   platform::NullCrashReporter::UserSet{app->settings.userID()}}));
}

TEST_F(Telemetry, theApiKeyComesFromTheConfigurationThenTheInformationList) {
    EXPECT_EQ(analytics.apiKey(), "");
    auto contents = bundleWith({});
    contents.info.emplace_back("AmplitudeAPIKey", "from-info");
    sim::SimBundle infoOnly(contents);
    EXPECT_EQ(Analytics({desk.defaults(), infoOnly, desk.loop(), desk.loop(), app->locale, log, app->store()}).apiKey(),
              "from-info");
    contents.config = platform::PlistValue(platform::PlistDictionary{{"AmplitudeAPIKey", "from-config"}});
    sim::SimBundle both(contents);
    EXPECT_EQ(Analytics({desk.defaults(), both, desk.loop(), desk.loop(), app->locale, log, app->store()}).apiKey(),
              "from-config");
}

TEST_F(Telemetry, identitySumsUpTheMacros) {
    const auto step = [](const char* bundleId) {
        return std::string(R"({"actionType":"systemKeystroke","action":{"id":")") + Uuid::random().string() +
               R"(","key":"c","activeModifiers":[],"heldModifiers":[],"waitTime":0,"app":{"localizedName":"A","bundleIdentifier":")" +
               bundleId + R"("},"previouslySelectedApp":null,"shouldAutomaticallyLaunchApp":false}})";
    };
    const auto macro = [&](std::string steps, const char* hotkey) {
        return macroFrom(*app, desk.loop(), R"({"id":")" + Uuid::random().string() + R"(","name":"m","actions":[)" + steps +
                                   R"(],"repeatCount":1,"startingAppBundleId":null,"startedRecordingAt":0,)"
                                   R"("stoppedRecordingAt":null,"keyboardShortcut":)" + hotkey +
                                   R"(,"keyboardShortcutScope":{"type":"global"},"shouldResizeWindowsBeforeActions":false,)"
                                   R"("shouldConvertAllClicksToCoordinate":false,"runLogs":[]})");
    };
    auto runTwice = macro(step("com.apple.Notes") + "," + step("com.apple.mail"),
                          R"({"key":"r","modifiers":["alt","command"]})");
    runTwice->recordRunStart();
    runTwice->recordRunStart();
    std::vector macros{macro(step("com.apple.Notes"), "null"), runTwice,
                       macro(step("com.apple.Notes"), R"({"key":"space","modifiers":["control"]})")};

    const auto now = desk.loop().wallNow();
    auto properties = identityProperties(macros, std::nullopt, true, now, app->locale);
    // Each value in its own type: counts are numbers, flags Bools, lists lists.
    using Value = platform::PropertyValue;
    EXPECT_EQ(properties["numMacros"], Value(std::int64_t{3}));
    EXPECT_EQ(properties["macroKeybindings"], Value(std::vector<std::string>{"⌥⌘R", "⌃Space"}));
    EXPECT_EQ(properties["numMacroUses"], Value(std::vector<std::int64_t>{0, 2, 0}));
    EXPECT_EQ(properties["totalNumMacroUses"], Value(std::int64_t{2}));
    EXPECT_EQ(properties["appBundleIDs"], Value(std::vector<std::string>{"com.apple.Notes", "com.apple.mail"}));
    EXPECT_EQ(properties["hasBrowserActions"], Value(false));
    EXPECT_EQ(properties["isCrashReportingEnabled"], Value(true));
    for (auto key : {"hasRunInLastDay", "hasRunInLastWeek", "hasRunInLastMonth"}) EXPECT_EQ(properties[key], Value(false));

    struct Case {
        std::chrono::hours ago;
        bool day, week, month;
    };
    for (const Case c : {Case{23h, true, true, true}, Case{30h, false, true, true}, Case{29 * 24h, false, false, false}}) {
        properties = identityProperties({}, now - c.ago, false, now, app->locale);
        EXPECT_EQ(properties["hasRunInLastDay"], Value(c.day)) << c.ago.count();
        EXPECT_EQ(properties["hasRunInLastWeek"], Value(c.week)) << c.ago.count();
        EXPECT_EQ(properties["hasRunInLastMonth"], Value(c.month)) << c.ago.count();
    }
    EXPECT_EQ(identityProperties({}, std::nullopt, false, now, app->locale)["macroKeybindings"],
              Value(std::vector<std::string>{}));

    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/all-action-kinds.json");
    std::stringstream everyKind;
    everyKind << in.rdbuf();
    macros.push_back(macroFrom(*app, desk.loop(), everyKind.str()));
    EXPECT_EQ(identityProperties(macros, std::nullopt, false, now, app->locale)["hasBrowserActions"], Value(true));
}

TEST_F(Telemetry, theOnboardingEventGoesOnlyToAConfiguredHttpsService) {
    // The shipped configuration names no service: nothing is sent, and the log says so once.
    analytics.postOnboardingStartedEvent();
    EXPECT_TRUE(http.calls().empty());
    EXPECT_EQ(log.lines, std::vector<std::string>{"Onboarding event not sent: no web service is configured"});

    for (const char* base : {"http://x.example", "not a url"}) {
        sim::SimBundle plain(bundleWith({{"RailsAppBase", base}}));
        Analytics({desk.defaults(), plain, desk.loop(), desk.loop(), app->locale, log, app->store(), &client, &crashes,
                   &http})
            .postOnboardingStartedEvent();
        EXPECT_TRUE(http.calls().empty()) << base;
    }

    sim::SimBundle configured(bundleWith({{"RailsAppBase", "https://127.0.0.1:8443/api/"}}));
    allow(false);  // sent whatever the permissions say
    Analytics({desk.defaults(), configured, desk.loop(), desk.loop(), app->locale, log, app->store(), &client, &crashes,
               &http})
        .postOnboardingStartedEvent();
    ASSERT_EQ(http.calls().size(), 1u);
    EXPECT_EQ(http.calls()[0].url, "https://127.0.0.1:8443/api/events/onboarding_started");
    EXPECT_EQ(http.calls()[0].body, "userID=" + app->settings.userID());
    EXPECT_TRUE(client.calls().empty());
}

} // namespace
} // namespace quillory
