#include "browser/MinimumSupportedExtensionVersionChecker.h"

#include "browser/testing/RequestClientTesting.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimBundle.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using B = ExtensionSupportedBrowser;

TEST(VersionNumber, readsDotSeparatedSignedIntegersStrictly) {
    const std::vector<std::pair<const char*, std::optional<std::vector<std::int64_t>>>> cases{
        {"1.2.0", std::vector<std::int64_t>{1, 2, 0}},
        {"01.2", std::vector<std::int64_t>{1, 2}},
        {"+3.-1", std::vector<std::int64_t>{3, -1}},
        {"9223372036854775807", std::vector<std::int64_t>{INT64_MAX}},
        {"", std::nullopt},
        {"1.2.", std::nullopt},
        {"1..2", std::nullopt},
        {" 1.2", std::nullopt},
        {"1.2-beta", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"+-1", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        auto version = VersionNumber::fromString(text);
        EXPECT_EQ(version.has_value(), expected.has_value()) << text;
        if (version && expected) {
            EXPECT_EQ(version->versionNumbers, *expected) << text;
        }
    }
    EXPECT_EQ(VersionNumber::fromString("01.2")->description(), "1.2");
}

TEST(VersionNumber, ordersComponentByComponentWithTheShorterPrefixFirst) {
    const auto v = [](const char* text) { return *VersionNumber::fromString(text); };
    EXPECT_LT(v("1.9"), v("1.10"));
    EXPECT_LT(v("1.2"), v("1.2.0"));
    EXPECT_GT(v("2"), v("1.99.99"));
    EXPECT_FALSE(v("2.0") < v("2.0"));
    EXPECT_LE(v("2.0"), v("2.0"));
    EXPECT_NE(v("1.2"), v("1.2.0"));
}

platform::PlistDictionary info(const char* appVersion, const char* minimumExtensionVersion) {
    return {{"CFBundleShortVersionString", appVersion}, {"MinimumSupportedExtensionVersion", minimumExtensionVersion}};
}

class VersionCheckTest : public ::testing::Test, protected testing::RequestClientHarness {
protected:
    MinimumSupportedExtensionVersionChecker makeChecker(platform::PlistDictionary plist) {
        bundle = std::make_unique<sim::SimBundle>(sim::SimBundleContents{.info = std::move(plist)});
        return MinimumSupportedExtensionVersionChecker({
            client, loop, *bundle, alerts, desk.workspace(), localizer,
            {.window = [this]() -> platform::Window* { return hasWindow ? &window : nullptr; },
             .isVisible = [this] { return visible; },
             .show = [this] {
                 visible = true;
                 ++shows;
                 if (onShow) onShow();
             }},
            [this] { ++updateChecks; },
            platform::Url("https://chrome.example/quillory"), platform::Url("https://addons.example/quillory"),
        });
    }
    Promise<void> check(MinimumSupportedExtensionVersionChecker& checker, B browser) {
        auto [promise, resolver] = Promise<void>::pending();
        checker.check(resolver, browser);
        return promise;
    }
    void answerVersion(std::uint16_t port, const char* extensionVersion, const char* minimumAppVersion) {
        const auto id = lastRequestID(port);
        acknowledge(id);
        extensionPosts(R"({"requestID": )" + std::to_string(id) + R"(, "extensionVersion": ")" + extensionVersion +
                       R"(", "minimumSupportedAppVersion": ")" + minimumAppVersion + R"("})");
        loop.runUntilIdle();
    }
    static const OutdatedVersionError* outdated(const Promise<void>& p) {
        auto failure = p.failure();
        return failure ? failure->as<OutdatedVersionError>() : nullptr;
    }

    std::unique_ptr<sim::SimBundle> bundle;
    sim::SimAlerts alerts{loop};
    sim::SimWindow window{7};
    Localizer localizer;
    bool hasWindow = true, visible = true;
    int shows = 0, updateChecks = 0;
    std::function<void()> onShow;
};

TEST_F(VersionCheckTest, decidesWhichSideIsOutdated) {
    enum Alert { none, app, extension };
    struct Case {
        const char *appVersion, *minimumExtension, *extensionVersion, *minimumApp;
        Alert alert;
    };
    const std::vector<Case> cases{
        {"1.2", "1.0", "1.0", "1.2.0", app},  // the shorter version is the older
        {"1.10", "1.0", "1.0", "1.9", none},
        {"1.0", "2.0", "2.0", "1.0", none},   // equal versions suit each other
        {"1.0", "2.0", "1.9", "1.0", extension},
        {"1.0", "2.0", "1.9", "1.1", app},    // both outdated: only the application's alert
        {"1.0", "2.0", "1.9", "1.2-beta", none},
        {"1.0", "2.0", "1.9", "", none},
        {"1.0", "2.0", "1.x", "1.0", none},
    };
    for (const auto& c : cases) {
        auto checker = makeChecker(info(c.appVersion, c.minimumExtension));
        const auto before = alerts.shown().size();
        auto [promise, resolver] = Promise<void>::pending();
        checker.compare({{0}, c.extensionVersion, c.minimumApp}, resolver, B::chrome);
        loop.runUntilIdle();
        const std::string what = std::string(c.appVersion) + " " + c.extensionVersion + " " + c.minimumApp;
        ASSERT_EQ(alerts.shown().size(), before + (c.alert == none ? 0 : 1)) << what;
        if (c.alert == none) {
            EXPECT_TRUE(promise.isFulfilled()) << what;
            continue;
        }
        EXPECT_EQ(alerts.shown().back().spec.messageText,
                  c.alert == app ? "Please Update Quillory" : "Please update the Quillory Chrome extension")
            << what;
        alerts.press("Not now");
        loop.runUntilIdle();
        EXPECT_TRUE(promise.isFulfilled()) << what;
    }
}

TEST_F(VersionCheckTest, theApplicationAlertOffersTheUpdateCheck) {
    auto checker = makeChecker(info("1.0", "1.0"));
    auto firefox = check(checker, B::firefox);
    answerVersion(firefoxPort, "1.0", "1.1");
    ASSERT_EQ(alerts.openSheetCount(), 1u);
    const auto& shown = *alerts.openSheet();
    EXPECT_EQ(shown.sheetWindow, 7);
    EXPECT_EQ(shown.spec.messageText, "Please Update Quillory");
    EXPECT_EQ(shown.spec.informativeText,
              "Firefox extensions are updated automatically. Quillory needs to be updated now to work with Firefox. "
              "It'll only take a few seconds.");
    EXPECT_EQ(shown.spec.buttons, (std::vector<std::string>{"Update", "Not now"}));
    EXPECT_TRUE(alerts.press("Update"));
    loop.runUntilIdle();
    EXPECT_EQ(updateChecks, 1);
    ASSERT_TRUE(outdated(firefox));
    EXPECT_EQ(*outdated(firefox), OutdatedVersionError::appOutdated);

    // "Not now" counts as compatible, and the next check asks again.
    auto again = check(checker, B::firefox);
    answerVersion(firefoxPort, "1.0", "1.1");
    EXPECT_TRUE(alerts.press("Not now"));
    loop.runUntilIdle();
    EXPECT_TRUE(again.isFulfilled());
    EXPECT_EQ(updateChecks, 1);
}

TEST_F(VersionCheckTest, theExtensionAlertOpensTheStorePage) {
    auto checker = makeChecker(info("1.0", "2.0"));
    auto chrome = check(checker, B::chrome);
    answerVersion(chromePort, "1.5", "1.0");
    ASSERT_EQ(alerts.openSheetCount(), 1u);
    EXPECT_EQ(alerts.openSheet()->spec.informativeText,
              "The extension needs to be updated to work with this version of Quillory. It'll only take a few seconds.");
    EXPECT_EQ(alerts.openSheet()->spec.buttons, (std::vector<std::string>{"Open Chrome web store", "Not now"}));
    EXPECT_TRUE(alerts.press("Open Chrome web store"));
    loop.runUntilIdle();
    ASSERT_EQ(desk.workspace().openedUrls().size(), 1u);
    EXPECT_EQ(desk.workspace().openedUrls()[0].url, "https://chrome.example/quillory");
    ASSERT_TRUE(outdated(chrome));
    EXPECT_EQ(*outdated(chrome), OutdatedVersionError::extensionOutdated);

    auto again = check(checker, B::chrome);
    answerVersion(chromePort, "1.5", "1.0");
    EXPECT_TRUE(alerts.press("Not now"));
    loop.runUntilIdle();
    EXPECT_TRUE(again.isFulfilled());
    EXPECT_EQ(desk.workspace().openedUrls().size(), 1u);
}

TEST_F(VersionCheckTest, aMissingExtensionIsSilentAndLeavesTheOtherCheckAlone) {
    removePort(B::firefox);
    auto checker = makeChecker(info("1.0", "2.0"));
    auto firefox = check(checker, B::firefox);
    auto chrome = check(checker, B::chrome);
    acknowledge(lastRequestID(chromePort));
    loop.advance(2999ms);
    EXPECT_TRUE(firefox.isPending());
    loop.advance(1ms);
    loop.runUntilIdle();
    EXPECT_TRUE(firefox.isFulfilled());
    EXPECT_TRUE(alerts.shown().empty());
    answerVersion(chromePort, "1.0", "1.0");
    EXPECT_EQ(alerts.openSheetCount(), 1u);
    EXPECT_TRUE(chrome.isPending());
}

TEST_F(VersionCheckTest, aHiddenMainWindowIsShownOnceAndGetsOneSheet) {
    auto checker = makeChecker(info("1.0", "2.0"));
    visible = false;
    std::vector<Promise<void>> fromShow;
    onShow = [&] {
        fromShow.push_back(check(checker, B::chrome));
        fromShow.push_back(check(checker, B::firefox));
    };
    auto chrome = check(checker, B::chrome);
    answerVersion(chromePort, "1.0", "1.0");
    EXPECT_EQ(shows, 1);
    ASSERT_EQ(fromShow.size(), 2u);
    answerVersion(chromePort, "1.0", "1.0"); // the check the show started finds the alert up
    EXPECT_EQ(alerts.shown().size(), 1u);
    EXPECT_TRUE(fromShow[0].isFulfilled());
    EXPECT_EQ(shows, 1);
}

TEST_F(VersionCheckTest, withoutAMainWindowNoAlertIsShownAndTheCheckNeverSettles) {
    auto checker = makeChecker(info("1.0", "2.0"));
    hasWindow = false;
    auto chrome = check(checker, B::chrome);
    answerVersion(chromePort, "1.0", "1.0");
    loop.advance(1h);
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_TRUE(chrome.isPending());
}

} // namespace
} // namespace quillory
