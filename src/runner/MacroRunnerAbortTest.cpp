#include "runner/testing/RunnerTesting.h"

#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

// Where a run of the mixed macro below can be held when the user aborts.
enum class SuspensionPoint { postingEvents, timedWait, keyPressWait, browserRequest, pageLoadWait, prompt, launch, activation };

std::string_view name(SuspensionPoint point) {
    constexpr std::string_view names[] = {"postingEvents", "timedWait", "keyPressWait", "browserRequest",
                                          "pageLoadWait",  "prompt",    "launch",       "activation"};
    return names[static_cast<int>(point)];
}

class AbortTest : public RunnerTest, public ::testing::WithParamInterface<SuspensionPoint> {
protected:
    AbortTest() {
        desk.installApp({.bundleId = "com.example.mail", .name = "Mail", .bundlePath = "/Applications/Mail.app",
                         .launchDelay = 5s});
        desk.installApp({.bundleId = "com.example.slow", .name = "Slow", .bundlePath = "/Applications/Slow.app",
                         .running = true, .activationDelay = std::chrono::hours(1)});
    }

    // typed "ab"; wait 300 ms; key-press wait; page loads; a step for Mail, which is not running; activate Slow;
    // typed "z".
    std::shared_ptr<Macro> mixedMacro() {
        return makeMacro({typed("ab"), wait(300), std::make_shared<CyborgWaitAction>(0, std::nullopt),
                          std::make_shared<WaitForPageLoadsAction>(
                              chromeApp(), std::vector<boost::urls::url>{boost::urls::url("https://a.example/")}, 0, 0),
                          typed("c", AccessibilityApp{"Mail", "com.example.mail"}),
                          std::make_shared<ActivateAppAction>(AccessibilityApp{"Slow", "com.example.slow"}, std::nullopt, 0),
                          typed("z")});
    }

    // Drives the run to the point, as a user and the extension would.
    void runTo(SuspensionPoint point) {
        runner.run(mixedMacro(), false, 1, false);
        loop().advance(1ms);
        if (point == SuspensionPoint::postingEvents) return;
        loop().advance(100ms);
        if (point == SuspensionPoint::timedWait) return;
        loop().advance(1s);
        ASSERT_EQ(keyPressListeners(), 1);
        if (point == SuspensionPoint::keyPressWait) return;
        eventListener.handleEvent(modifiersNow({Modifier::command, Modifier::shift}));
        eventListener.handleEvent(returnKeyDown());
        loop().advance(100ms);
        ASSERT_EQ(browser.openRequests(), 1u);
        if (point == SuspensionPoint::browserRequest) return;
        browser.requests[0]->resolver.fulfill(CurrentTabResponse{1, 7, std::nullopt});
        loop().advance(100ms);
        ASSERT_EQ(runner.tabIDContentLoadCallbacksMap.size(), 1u);
        if (point == SuspensionPoint::pageLoadWait) return;
        runner.handleNavigationStarted(7);
        runner.handleContentLoaded(7);
        loop().advance(1s);
        ASSERT_EQ(alerts.openSheetCount(), 1u);
        if (point == SuspensionPoint::prompt) return;
        alerts.press("Open Once");
        loop().advance(1s);
        ASSERT_FALSE(desk.app("com.example.mail").isRunning());
        if (point == SuspensionPoint::launch) return;
        loop().advance(10s);
        ASSERT_EQ(desk.app("com.example.mail").typedText(), "c");
        ASSERT_FALSE(desk.app("com.example.slow").isFrontmost());
        ASSERT_EQ(activator.activationObserverCount(), 1u);
    }

    std::size_t keyEvents() {
        return static_cast<std::size_t>(std::count_if(posted().begin(), posted().end(), [](const auto& e) {
            return e.event.type == platform::SynthType::keyDown || e.event.type == platform::SynthType::keyUp;
        }));
    }
};

TEST_P(AbortTest, endsSilentlyPostsNothingMoreAndLeavesNoListener) {
    const auto observersBeforeRun = desk.accessibility().observerCount();
    runTo(GetParam());
    if (HasFatalFailure()) return;
    const auto keysAtAbort = keyEvents();
    const auto movesAtAbort = mouseMoves();
    const auto sheetsAtAbort = alerts.shown().size();
    runner.abort();
    // Checked before Slow comes to the front by itself, which would settle the activation anyway.
    loop().advance(1s);
    EXPECT_EQ(activator.activationObserverCount(), 0u);
    EXPECT_EQ(desk.accessibility().observerCount(), observersBeforeRun);
    loop().advance(std::chrono::hours(2));
    // The key pair in progress finishes, "a" down and up; "b" is not typed.
    EXPECT_EQ(keyEvents(), GetParam() == SuspensionPoint::postingEvents ? 2u : keysAtAbort);
    EXPECT_EQ(desk.app("com.example.notes").typedText().find('z'), std::string::npos);
    EXPECT_EQ(mouseMoves(), movesAtAbort + 1);
    EXPECT_EQ(alerts.shown().size(), sheetsAtAbort);
    EXPECT_EQ(alerts.openSheetCount(), 0u);
    EXPECT_TRUE(log.lines.empty() || !log.hasLineStartingWith("Unexpected"));
    EXPECT_EQ(keyPressListeners(), 0);
    EXPECT_EQ(browser.openRequests(), 0u);
    EXPECT_TRUE(runner.tabIDContentLoadCallbacksMap.empty());
    EXPECT_TRUE(runner.tabIDNavigationStartedCallbacksMap.empty());
    EXPECT_EQ(runner.pendingAbortHooks(), 0u);
    EXPECT_FALSE(runner.isRunning);
    EXPECT_FALSE(runner.isAborted);
    EXPECT_EQ(runner.macro, nullptr);
    EXPECT_FALSE(runner.removeCyborgContinuationEventListener);
}

INSTANTIATE_TEST_SUITE_P(EverySuspensionPoint, AbortTest,
                         ::testing::Values(SuspensionPoint::postingEvents, SuspensionPoint::timedWait,
                                           SuspensionPoint::keyPressWait, SuspensionPoint::browserRequest,
                                           SuspensionPoint::pageLoadWait, SuspensionPoint::prompt, SuspensionPoint::launch,
                                           SuspensionPoint::activation),
                         [](const auto& point) { return std::string(name(point.param)); });

} // namespace
} // namespace quillory::testing
