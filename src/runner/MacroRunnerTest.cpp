#include "runner/testing/RunnerTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

using ::testing::ElementsAre;

class MacroRunnerTest : public RunnerTest {
protected:
    // The characters the frontmost app received, in order.
    std::string typedIntoNotes() { return desk.app("com.example.notes").typedText(); }
};

TEST_F(MacroRunnerTest, consecutiveKeystrokesOfOneAppAre100MsApartAndThePointerGoesBackOnce) {
    desk.model().pointer = {300, 200};
    auto macro = makeMacro({key(KeyboardKey::a), key(KeyboardKey::b)});
    bool completed = false;
    runner.run(macro, false, 1, false, [&] { completed = true; });
    EXPECT_TRUE(runner.isRunning);
    loop().advance(1s);
    // Key pairs 10 ms apart; the second step waits 100 ms after the first one's last pause.
    ASSERT_EQ(posted().size(), 5u);
    EXPECT_THAT(postedTimes(), ElementsAre(0, 10, 120, 130, 140));
    EXPECT_EQ(posted().back().event.type, platform::SynthType::mouseMoved);
    EXPECT_EQ(posted().back().event.location, (Point{300, 200}));
    EXPECT_TRUE(completed);
    EXPECT_FALSE(runner.isRunning);
    EXPECT_TRUE(runner.currentActionIndexPath.get().empty());
    EXPECT_EQ(typedIntoNotes(), "ab");
}

TEST_F(MacroRunnerTest, onlyAConsecutiveKeystrokeSkipsTheFullWait) {
    desk.installApp({.bundleId = "com.google.Chrome", .name = "Chrome", .bundlePath = "/Applications/Chrome.app",
                     .running = true});
    desk.setFrontmost("com.google.Chrome");
    struct Case {
        const char* name;
        ActionList steps;
        bool consecutive;
        Duration pageStartsLoadingAt;
    };
    const Case cases[] = {
        {"same app", {key(KeyboardKey::a, {}, {}, chromeApp()), key(KeyboardKey::b, {Modifier::shift}, {}, chromeApp())}, true, 205ms},
        {"step between", {key(KeyboardKey::a, {}, {}, chromeApp()), wait(0), key(KeyboardKey::b, {}, {}, chromeApp())}, false, 205ms},
        {"other app", {key(KeyboardKey::a, {}, {}, std::nullopt), key(KeyboardKey::b, {}, {}, chromeApp())}, false, 5ms},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        desk.eventPoster().clearPostedEvents();
        runner.run(makeMacro(c.steps), false, 1, false);
        // A Chrome key as first step waits one page-load round (200 ms) and goes down; then a page starts loading.
        loop().advance(c.pageStartsLoadingAt);
        // A page still loading holds every full wait in Chrome; a consecutive keystroke does not look.
        runner.pendingPageLoadCount = 1;
        loop().advance(2s);
        const auto keyDowns = std::count_if(posted().begin(), posted().end(),
                                            [](auto& e) { return e.event.type == platform::SynthType::keyDown; });
        EXPECT_EQ(keyDowns, c.consecutive ? 2 : 1);
        runner.abort();
        runner.pendingPageLoadCount = 0;
        loop().advance(20s);
        while (alerts.openSheet()) {
            alerts.press("Stop Macro");
            loop().advance(1s);
        }
        EXPECT_FALSE(runner.isRunning);
    }
}

TEST_F(MacroRunnerTest, repeatedRunCallsCompletionAfterFirstPassAndMovesPointerBackEachPass) {
    auto macro = makeMacro({typed("x"), wait(1000)});
    int completions = 0;
    std::vector<std::string> typedWhenFinished;
    auto finished = runner.runFinished.subscribe([&] { typedWhenFinished.push_back(typedIntoNotes()); });
    runner.run(macro, false, 3, false, [&] { ++completions; });
    loop().advance(10s);
    EXPECT_EQ(completions, 1);
    // The whole run ends once, after the last pass.
    EXPECT_THAT(typedWhenFinished, ElementsAre("xxx"));
    EXPECT_EQ(mouseMoves(), 3u);
    EXPECT_EQ(typedIntoNotes(), "xxx");
    EXPECT_FALSE(runner.isRunning);
    EXPECT_TRUE(runner.currentActionIndexPath.get().empty());
}

TEST_F(MacroRunnerTest, countZeroRunsNothingButStillStartsAFreshRun) {
    auto macro = makeMacro({key(KeyboardKey::a)});
    bool completed = false;
    int finishes = 0;
    auto finished = runner.runFinished.subscribe([&] { ++finishes; });
    runner.run(macro, false, 0, false, [&] { completed = true; });
    EXPECT_EQ(finishes, 0);
    loop().advance(1s);
    // Over, and said to be over, though no pass ran.
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(posted().empty());
    EXPECT_FALSE(completed);
    EXPECT_FALSE(runner.isRunning);
    EXPECT_EQ(runner.startingCursorPosition, pointer());
}

TEST_F(MacroRunnerTest, newMacroMessageOnlyForMacrosWithBrowserSteps) {
    runner.run(makeMacro({key(KeyboardKey::a)}), false, 1, false);
    loop().advance(1s);
    EXPECT_EQ(browser.newMacroBroadcasts, 0);
    auto browserKey = std::make_shared<BrowserKeystrokeAction>(ExtensionSupportedBrowser::chrome,
                                                               boost::urls::url("https://example.com/"), std::nullopt,
                                                               KeyboardKey::a, ModifierSet{}, nullptr, 0);
    runner.run(makeMacro({browserKey}), false, 2, false);
    loop().advance(1s);
    EXPECT_EQ(browser.newMacroBroadcasts, 1);
}

TEST_F(MacroRunnerTest, failureInSecondPassStopsTheRepetitionAndIsReportedOnce) {
    auto script = std::make_shared<ExecuteAppleScriptAction>(0, "second");
    auto macro = makeMacro({typed("x"), script});
    int runs = 0;
    scripts.script("second", {.onExecute = [&] {
                                  if (++runs == 2) scripts.script("second", {.runError = platform::ScriptError{}});
                              }});
    runner.run(macro, false, 3, false);
    loop().advance(10s);
    EXPECT_EQ(typedIntoNotes(), "xx");
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].spec.messageText, "Macro stopped");
    EXPECT_FALSE(runner.isRunning);
    EXPECT_EQ(runner.macro, nullptr);
}

TEST_F(MacroRunnerTest, abortDuringManualWaitEndsTheWaitAtOnceSilentlyAndKeepsThePath) {
    auto macro = makeMacro({key(KeyboardKey::a), wait(5000), key(KeyboardKey::b)});
    runner.run(macro, false, 1, false);
    loop().advance(1s);
    runner.abort();
    runner.abort();
    EXPECT_EQ(browser.abortBroadcasts, 1);
    EXPECT_FALSE(runner.isRunning);
    loop().advance(20ms);
    // Over at once: the runner is reset and no timer of the wait is left.
    EXPECT_EQ(runner.macro, nullptr);
    for (auto& timer : loop().pendingTimers()) EXPECT_NE(timer.interval, Duration{}) << timer.dueIn.count();
    loop().advance(10s);
    EXPECT_EQ(typedIntoNotes(), "a");
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(analytics.events().empty());
    EXPECT_THAT(runner.currentActionIndexPath.get(), ElementsAre(1));
    EXPECT_FALSE(runner.isAborted);
    EXPECT_EQ(mouseMoves(), 1u);
}

TEST_F(MacroRunnerTest, pausedStepIsRejectedAtAbortAndTheRunnerResets) {
    runner.run(makeMacro({wait(0)}), false, 1, false);
    runner.isPaused = true;
    loop().advance(1s);
    EXPECT_TRUE(runner.isRunning);
    EXPECT_EQ(runner.pendingAbortHooks(), 1u);
    runner.abort();
    loop().advance(1s);
    EXPECT_FALSE(runner.isRunning);
    EXPECT_EQ(runner.macro, nullptr);
    EXPECT_EQ(runner.pendingAbortHooks(), 0u);
    EXPECT_FALSE(runner.isPaused.get());
}

TEST_F(MacroRunnerTest, pausedStepResumesWhenUnpaused) {
    runner.run(makeMacro({typed("x")}), false, 1, false);
    runner.isPaused = true;
    loop().advance(1s);
    EXPECT_EQ(typedIntoNotes(), "");
    runner.isPaused = false;
    runner.unpauseCallback();
    loop().advance(1s);
    EXPECT_EQ(typedIntoNotes(), "x");
}

TEST_F(MacroRunnerTest, anAbortedChainStaysDeadWhenTheNextRunStartsAtOnce) {
    bool firstFinished = false;
    auto finished = runner.runFinished.subscribe([&] { firstFinished = true; });
    runner.run(makeMacro({wait(5000), typed("a")}), false, 1, false);
    loop().advance(1s);
    runner.abort();
    auto second = makeMacro({typed("b")});
    runner.run(second, false, 1, false);
    EXPECT_TRUE(firstFinished);
    loop().advance(10s);
    EXPECT_EQ(typedIntoNotes(), "b");
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_FALSE(runner.isRunning);
    EXPECT_EQ(mouseMoves(), 1u);
}

// Wherever an abort lands after the first pass has typed, no later pass types anything.
TEST(RunPassesTest, anAbortBetweenPassesEndsTheRemainingPasses) {
    for (int turns = 0;; ++turns) {
        SCOPED_TRACE(turns);
        RunnerHarness h;
        bool aborted = false, abortedBeforePassTwo = false;
        int turnsAfterPassOne = -1;
        h.loop().addEndOfTurnObserver([&] {
            if (aborted || h.desk.app("com.example.notes").typedText() != "x") return;
            if (turnsAfterPassOne++ < turns) return;
            aborted = true;
            abortedBeforePassTwo = std::count_if(h.posted().begin(), h.posted().end(), [](const auto& e) {
                                       return e.event.type == platform::SynthType::keyDown;
                                   }) == 1;
            h.runner.abort();
        });
        h.runner.run(h.makeMacro({h.typed("x")}), false, 3, false);
        h.loop().advance(10s);
        ASSERT_TRUE(aborted);
        EXPECT_FALSE(h.runner.isRunning);
        if (!abortedBeforePassTwo) break;
        EXPECT_EQ(h.desk.app("com.example.notes").typedText(), "x");
        EXPECT_EQ(h.alerts.shown().size(), 0u);
    }
}

// --- Nested runs ----------------------------------------------------------------------------------------------

class NestedRunTest : public MacroRunnerTest {
protected:
    std::shared_ptr<Macro> nested(std::int64_t repeatCount) {
        auto n = makeMacro({typed("N")}, repeatCount);
        stored.push_back(n);
        return n;
    }
    std::shared_ptr<Macro> outer(const std::shared_ptr<Macro>& inner) {
        return makeMacro({typed("A"), std::make_shared<ExecuteQuilloryMacroAction>(0, inner->id()), typed("B")});
    }
};

TEST_F(NestedRunTest, nestedMacroRunsAllItsPassesBetweenTheOuterSteps) {
    const std::pair<std::int64_t, const char*> cases[] = {{3, "ANNNB"}, {1, "ANB"}, {0, "AB"}, {-2, "AB"}};
    for (auto [count, expected] : cases) {
        SCOPED_TRACE(count);
        desk.app("com.example.notes");
        auto inner = nested(count);
        auto macro = outer(inner);
        std::vector<std::vector<std::size_t>> paths;
        auto sub = runner.currentActionIndexPath.publisher().subscribe([&](const auto& path) { paths.push_back(path); });
        auto before = typedIntoNotes();
        runner.run(macro, false, 1, false);
        loop().advance(30s);
        EXPECT_EQ(typedIntoNotes().substr(before.size()), expected);
        EXPECT_FALSE(runner.isRunning);
        EXPECT_EQ(runner.macro, macro);
        // After the nested run the outer path is back: the last step published is step 2 of the outer macro.
        EXPECT_THAT(paths[paths.size() - 2], ElementsAre(2));
    }
}

TEST_F(NestedRunTest, nestedRunKeepsIsRunningAndRestoresTheOuterMacro) {
    auto inner = makeMacro({wait(1000)}, 2);
    stored.push_back(inner);
    auto macro = outer(inner);
    runner.run(macro, false, 1, false);
    loop().advance(500ms);
    EXPECT_EQ(runner.macro, inner);
    EXPECT_TRUE(runner.isRunning);
    loop().advance(1500ms);
    EXPECT_TRUE(runner.isRunning);
    // Both passes are done at 2004 ms; the outer step B then waits 100 ms before it types.
    loop().advance(50ms);
    EXPECT_EQ(runner.macro, macro);
    EXPECT_TRUE(runner.isRunning);
    EXPECT_THAT(runner.currentActionIndexPath.get(), ElementsAre(2));
}

TEST_F(NestedRunTest, failureInsideNestedMacroIsReportedAndTheOuterMacroGoesOn) {
    auto inner = makeMacro({std::make_shared<ExecuteAppleScriptAction>(0, "bad")});
    scripts.script("bad", {.runError = platform::ScriptError{"boom", std::nullopt}});
    stored.push_back(inner);
    runner.run(outer(inner), false, 1, false);
    loop().advance(10s);
    EXPECT_EQ(typedIntoNotes(), "AB");
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].spec.informativeText,
              "Quillory tried to execute AppleScript, but an error occurred while running the AppleScript:\n\nboom");
}

TEST_F(NestedRunTest, doubleAbortDuringOuterStepAfterNestedRunStopsTheRun) {
    auto inner = nested(2);
    auto macro = makeMacro({std::make_shared<ExecuteQuilloryMacroAction>(0, inner->id()), wait(1000), typed("B")});
    runner.run(macro, false, 1, false);
    loop().advance(500ms);
    runner.abort();
    loop().advance(10s);
    EXPECT_EQ(typedIntoNotes(), "NN");
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_FALSE(runner.isRunning);
}

TEST_F(NestedRunTest, afterAnAbortInsideANestedMacroTheNextRunsNestedStepRuns) {
    auto inner = makeMacro({wait(1000), typed("N")});
    stored.push_back(inner);
    auto macro = outer(inner);
    runner.run(macro, false, 1, false);
    loop().advance(500ms);
    ASSERT_EQ(runner.macro, inner);
    runner.abort();
    loop().advance(5s);
    EXPECT_EQ(typedIntoNotes(), "A");
    runner.run(macro, false, 1, false);
    loop().advance(10s);
    EXPECT_EQ(typedIntoNotes(), "AANB");
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(NestedRunTest, aMacroThatRunsItselfStopsAtAThousandLevelsWithOneAlert) {
    auto self = makeMacro({});
    self->actions = ActionList{typed("x"), std::make_shared<ExecuteQuilloryMacroAction>(0, self->id())};
    stored.push_back(self);
    runner.run(self, false, 1, false);
    loop().advance(std::chrono::hours(1));
    EXPECT_FALSE(runner.isRunning);
    EXPECT_EQ(typedIntoNotes().size(), MacroRunner::maxNestingDepth + 1);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].spec.informativeText,
              "Quillory tried to run another macro, but this macro runs itself too deeply.");
}

TEST_F(NestedRunTest, stopMacroInAPromptOfTheNestedMacroStopsTheOuterRunToo) {
    desk.installApp({.bundleId = "com.example.mail", .name = "Mail", .bundlePath = "/Applications/Mail.app"});
    auto inner = makeMacro({typed("N", AccessibilityApp{"Mail", "com.example.mail"})});
    stored.push_back(inner);
    runner.run(outer(inner), false, 1, false);
    loop().advance(1s);
    ASSERT_EQ(alerts.openSheetCount(), 1u);
    alerts.press("Stop Macro");
    loop().advance(10s);
    EXPECT_EQ(typedIntoNotes(), "A");
    EXPECT_FALSE(runner.isRunning);
    EXPECT_EQ(runner.macro, nullptr);
}

TEST_F(NestedRunTest, missingMacroStopsTheRunWithItsMessage) {
    auto ghost = makeMacro({});
    runner.run(outer(ghost), false, 1, false);
    loop().advance(10s);
    EXPECT_EQ(typedIntoNotes(), "A");
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].spec.informativeText, "Quillory tried to run another macro, but the macro doesn't exist.");
}

} // namespace
} // namespace quillory::testing
