#include "actions/BrowserMenuItemClickAction.h"
#include "actions/CyborgWaitAction.h"
#include "runner/testing/RunnerTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace quillory::testing {
namespace {

using ::testing::ElementsAre;

class PreActionWaitsTest : public RunnerTest {
protected:
    PreActionWaitsTest() {
        desk.installApp({.bundleId = "com.google.Chrome", .name = "Google Chrome", .bundlePath = "/Applications/Chrome.app",
                         .running = true});
    }
    sim::SimApp chrome() { return desk.app("com.google.Chrome"); }
    std::shared_ptr<WaitForPageLoadsAction> pageLoads(std::size_t count, std::optional<std::uint64_t> recorded = std::nullopt) {
        return std::make_shared<WaitForPageLoadsAction>(chromeApp(), std::vector<boost::urls::url>(count, boost::urls::url("https://a.example/")),
                                                        recorded, 0);
    }
    // Runs the page-load step; the extension answers that tab 7 is active.
    void runPageLoadStep(std::shared_ptr<WaitForPageLoadsAction> step) {
        runner.run(makeMacro({step}), false, 1, false);
        loop().advance(20ms);
        ASSERT_EQ(browser.requests.size(), 1u);
        browser.requests[0]->resolver.fulfill(CurrentTabResponse{1, 7, std::nullopt});
        loop().runUntilIdle();
    }
    std::string lastAlertText() { return alerts.shown().empty() ? "" : alerts.shown().back().spec.informativeText; }
};

TEST_F(PreActionWaitsTest, keystrokeInChromeWaitsInRoundsUntilNoPageLoads) {
    desk.setFrontmost("com.google.Chrome");
    runner.run(makeMacro({typed("x", chromeApp())}), false, 1, false);
    runner.pendingPageLoadCount = 2;
    loop().advance(550ms);
    runner.pendingPageLoadCount = 0;
    loop().advance(49ms);
    EXPECT_EQ(chrome().typedText(), "");
    loop().advance(1ms);
    EXPECT_EQ(chrome().typedText(), "x");
}

TEST_F(PreActionWaitsTest, pageThatNeverLoadsPromptsAfter10100MsAndTheWholeWaitRunsAgain) {
    desk.setFrontmost("com.google.Chrome");
    runner.run(makeMacro({typed("x", chromeApp())}), false, 1, false);
    runner.pendingPageLoadCount = 2;
    loop().advance(10099ms);
    EXPECT_EQ(alerts.openSheetCount(), 0u);
    loop().advance(1ms);
    ASSERT_EQ(alerts.openSheetCount(), 1u);
    EXPECT_EQ(alerts.openSheet()->spec.messageText, "Still waiting for the page to load");
    EXPECT_EQ(alerts.openSheet()->spec.informativeText, "Click Continue when the page has loaded and we'll \"Type \"x\"\"");
    runner.pendingPageLoadCount = 0;
    desk.setFrontmost("com.example.notes");
    alerts.press("Continue");
    // Chrome is brought forward, 100 ms, 100 ms more, then the whole wait: Chrome in front, a poll round, 100 ms.
    loop().advance(399ms);
    EXPECT_EQ(chrome().typedText(), "");
    EXPECT_TRUE(chrome().isFrontmost());
    loop().advance(1ms);
    EXPECT_EQ(chrome().typedText(), "x");
}

TEST_F(PreActionWaitsTest, otherAppsNeverWaitForPageLoads) {
    runner.run(makeMacro({typed("x")}), false, 1, false);
    runner.pendingPageLoadCount = 5;
    loop().advance(1ms);
    EXPECT_EQ(desk.app("com.example.notes").typedText(), "x");
}

TEST_F(PreActionWaitsTest, waitsOfStepsWithoutStagesTable) {
    const std::pair<std::shared_ptr<Action>, std::pair<bool, Duration>> cases[] = {
        {wait(0), {false, 0ms}},
        {wait(1500), {false, 1500ms}},
        {pageLoads(0), {false, 100ms}},
        {std::make_shared<CyborgWaitAction>(0, std::nullopt), {false, 0ms}},
        {std::make_shared<ActivateAppAction>(AccessibilityApp{"Gone", "com.example.gone"}, std::nullopt, 0), {false, 0ms}},
        {std::make_shared<BrowserMenuItemClickAction>(), {true, 0ms}},
        {std::make_shared<BrowserMenuItemClickAction>(), {false, 100ms}},
    };
    for (auto& [step, expectation] : cases) {
        auto [isFirst, duration] = expectation;
        SCOPED_TRACE(step->description() + (isFirst ? " first" : ""));
        auto done = runner.waitBeforeAction(step, isFirst, nullptr);
        if (duration > 0ms) {
            loop().advance(duration - 1ms);
            EXPECT_TRUE(done.isPending());
        }
        loop().advance(1ms);
        EXPECT_TRUE(done.isFulfilled());
    }
}

TEST_F(PreActionWaitsTest, storedWaitOfTwoToTheSixtyFourIsHeldToOneDay) {
    auto done = runner.waitBeforeAction(wait(std::numeric_limits<std::uint64_t>::max()), false, nullptr);
    loop().advance(std::chrono::hours(24) - 1ms);
    EXPECT_TRUE(done.isPending());
    loop().advance(1ms);
    EXPECT_TRUE(done.isFulfilled());
}

TEST_F(PreActionWaitsTest, browserStepWhoseBrowserIsNotRunningStopsWithoutAPrompt) {
    desk.workspace().terminateNow(chrome().index());
    auto step = std::make_shared<BrowserKeystrokeAction>(ExtensionSupportedBrowser::chrome,
                                                         boost::urls::url("https://example.com/"), std::nullopt,
                                                         KeyboardKey::a, ModifierSet{}, nullptr, 0);
    runner.run(makeMacro({step}), false, 1, false);
    loop().advance(1s);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].spec.messageText, "Macro stopped");
    EXPECT_EQ(lastAlertText(), "Quillory tried to " + std::string(1, static_cast<char>(std::tolower(step->title()[0]))) +
                                   step->title().substr(1) + ", but Chrome isn't open.");
    EXPECT_TRUE(crashes.messages().empty());
}

TEST_F(PreActionWaitsTest, pageLoadsThatHappenedBeforeTheWaitAreConsumed) {
    // The loads have happened before the wait: it goes on at once.
    runner.run(makeMacro({pageLoads(2), typed("x")}), false, 1, false);
    runner.handleContentLoaded(7);
    runner.handleContentLoaded(7);
    loop().advance(20ms);
    browser.requests[0]->resolver.fulfill(CurrentTabResponse{1, 7, std::nullopt});
    loop().advance(1s);
    EXPECT_EQ(desk.app("com.example.notes").typedText(), "x");
    EXPECT_EQ(runner.tabIDToUnconsumedLoadCountMap[7], 0);
}

TEST_F(PreActionWaitsTest, pageLoadThatNeverStartsStopsTheRunAfterTheTimeOut) {
    runPageLoadStep(pageLoads(1, 10000));
    // 1.5 times the recorded 10 s, from the moment the tab is known.
    loop().advance(15000ms - 1ms);
    EXPECT_TRUE(alerts.shown().empty());
    loop().advance(1ms);
    EXPECT_EQ(lastAlertText(), "Quillory tried to wait for the page to load, but the last action didn't start loading anything.");
}

TEST_F(PreActionWaitsTest, pageLoadThatStartsButNeverFinishesPromptsWithoutTheTitle) {
    runPageLoadStep(pageLoads(1));
    runner.handleNavigationStarted(7);
    loop().advance(5s);
    ASSERT_EQ(alerts.openSheetCount(), 1u);
    EXPECT_EQ(alerts.openSheet()->spec.informativeText, "Click Continue when the page has loaded");
    alerts.press("Stop Macro");
    loop().advance(1s);
    EXPECT_FALSE(runner.isRunning);
    EXPECT_EQ(alerts.shown().size(), 1u);
}

TEST_F(PreActionWaitsTest, unacknowledgedTabRequestNamesTheCurrentBrowser) {
    currentBrowser = ExtensionSupportedBrowser::firefox;
    runner.run(makeMacro({pageLoads(1)}), false, 1, false);
    loop().advance(20ms);
    browser.requests[0]->resolver.reject(Failure::of(BrowserRequestError{1, BrowserRequestErrorType::requestNotAcked}));
    loop().advance(1s);
    EXPECT_EQ(browser.requests[0]->browser, ExtensionSupportedBrowser::firefox);
    EXPECT_THAT(lastAlertText(), ::testing::EndsWith("but the Firefox Extension was disconnected. Refresh the page in "
                                                     "Firefox and run this macro again."));
}

TEST_F(PreActionWaitsTest, abortWhileTheTabRequestIsOutCancelsIt) {
    runner.run(makeMacro({pageLoads(1), typed("x")}), false, 1, false);
    loop().advance(20ms);
    runner.abort();
    loop().advance(1s);
    EXPECT_EQ(browser.openRequests(), 0u);
    EXPECT_TRUE(browser.requests[0]->cancelled);
    EXPECT_FALSE(runner.isRunning);
    EXPECT_TRUE(alerts.shown().empty());
}

} // namespace
} // namespace quillory::testing
