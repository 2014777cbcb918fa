#include "actions/DockItemClickAction.h"
#include "actions/MenuItemClickAction.h"
#include "actions/SystemClickAction.h"
#include "runner/testing/RunnerTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace quillory::testing {
namespace {

using ::testing::ElementsAre;

class RunFailuresTest : public RunnerTest {
protected:
    std::shared_ptr<ExecuteAppleShortcutAction> unnamedShortcut() {
        return std::make_shared<ExecuteAppleShortcutAction>(0, std::nullopt);
    }
    std::shared_ptr<ExecuteAppleScriptAction> failingScript() {
        scripts.script("fail", {.runError = platform::ScriptError{}});
        return std::make_shared<ExecuteAppleScriptAction>(0, "fail");
    }
};

TEST_F(RunFailuresTest, unresolvableErrorIsReportedWithTheStepAndThePointerGoesBack) {
    runner.run(makeMacro({typed("a"), unnamedShortcut()}), false, 1, false);
    loop().advance(1s);
    ASSERT_EQ(alerts.shown().size(), 1u);
    const auto& alert = alerts.shown()[0];
    EXPECT_EQ(alert.spec.messageText, "Macro stopped");
    EXPECT_EQ(alert.spec.informativeText,
              "Quillory tried to run an Apple Shortcut, but you haven't selected a shortcut to run.");
    EXPECT_THAT(alert.spec.buttons, ElementsAre("OK"));
    EXPECT_THAT(crashes.messages(), ElementsAre("Unresolvable error encountered: \"you haven't selected a shortcut to "
                                                "run.\" while executing ExecuteAppleShortcutAction"));
    EXPECT_EQ(analytics.events().back(),
              (platform::AnalyticsEvent{"unresolvableErrorEncountered",
                                        platform::PropertyMap{{"message", "you haven't selected a shortcut to run."}}}));
    EXPECT_EQ(ownActivations, 1);
    // Once by the failure handler and once by the report.
    EXPECT_EQ(mouseMoves(), 2u);
    EXPECT_EQ(runner.macro, nullptr);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RunFailuresTest, theMessageEndsTheAlertsSentenceInLowerCaseUnlessItStartsWithAName) {
    const std::pair<const char*, const char*> cases[] = {
        {"We can't find Gone.", "we can't find Gone."},
        {"Failed to run shortcut \"Mail\"", "failed to run shortcut \"Mail\""},
        {"the macro doesn't exist.", "the macro doesn't exist."},
        {"Notes didn't open.", "Notes didn't open."},
        {"Chrome isn't open.", "Chrome isn't open."},
        {"Quillory couldn't find the menu.", "Quillory couldn't find the menu."},
        // A name is a whole word: "Notebook" is not "Notes", nor "Chromecast" "Chrome".
        {"Chromecast isn't reachable.", "chromecast isn't reachable."},
        {"\xC3\x89" "chec.", "\xC3\xA9" "chec."},
        {"", ""},
    };
    runner.macro = makeMacro({typed("hi")});
    runner.currentActionIndexPath = {0};
    for (auto [message, end] : cases) {
        SCOPED_TRACE(message);
        runner.reportUnresolvableError(message, false);
        ASSERT_FALSE(alerts.shown().empty());
        EXPECT_EQ(alerts.shown().back().spec.informativeText, std::string("Quillory tried to type \"hi\", but ") + end);
    }
}

TEST_F(RunFailuresTest, crashReportsNeedBothTheErrorsAndTheUsersLeave) {
    runner.run(makeMacro({failingScript()}), false, 1, false);
    loop().advance(1s);
    EXPECT_TRUE(crashes.messages().empty());
    EXPECT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(analytics.events().size(), 1u);

    desk.defaults().set("isCrashReportingEnabled", false);
    desk.defaults().set("isUsageDataCollectionEnabled", false);
    runner.run(makeMacro({unnamedShortcut()}), false, 1, false);
    loop().advance(1s);
    EXPECT_TRUE(crashes.messages().empty());
    EXPECT_EQ(analytics.events().size(), 1u);
    EXPECT_EQ(alerts.shown().size(), 2u);
}

TEST_F(RunFailuresTest, unexpectedErrorIsLoggedAndShownWithTheSupportAddress) {
    runner.macro = makeMacro({typed("a")});
    runner.startingCursorPosition = Point{1, 2};
    runner.handleRunError(Failure::of(UnexpectedRunError{"Unhandled action type: X"}), false);
    loop().runUntilIdle();
    EXPECT_THAT(log.echoedLines, ElementsAre("Unexpected error bubbled up: Unhandled action type: X"));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].spec.messageText, "An unexpected error occurred");
    EXPECT_EQ(alerts.shown()[0].spec.informativeText,
              "An unexpected error occurred while running this macro. Please reach out to support@quillory.example");
    EXPECT_EQ(mouseMoves(), 1u);
    EXPECT_EQ(runner.macro, nullptr);
}

TEST_F(RunFailuresTest, unexpectedErrorInsideANestedRunLeavesTheRunnerAlone) {
    auto macro = makeMacro({typed("a")});
    runner.macro = macro;
    runner.startingCursorPosition = Point{1, 2};
    runner.handleRunError(Failure::of(UnexpectedRunError{"odd"}), true);
    loop().runUntilIdle();
    EXPECT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(mouseMoves(), 0u);
    EXPECT_EQ(runner.macro, macro);
}

TEST_F(RunFailuresTest, withoutAMainWindowNothingIsShownButTheLogLineIsWritten) {
    hasMainWindow = false;
    runner.handleRunError(Failure::of(UnexpectedRunError{"odd"}), false);
    runner.handleRunError(Failure::of(UnresolvableError{"gone.", true}), false);
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(crashes.messages().empty());
}

TEST_F(RunFailuresTest, reportWithoutAStepSaysSoAndAnEmptyTitleStaysEmpty) {
    runner.handleRunError(Failure::of(UnresolvableError{"gone.", false}), false);
    EXPECT_EQ(alerts.shown().back().spec.informativeText, "An error occurred while running the macro.");
    EXPECT_THAT(crashes.messages(), ElementsAre());
}

TEST_F(RunFailuresTest, unpresentedUserResolvableErrorsStopWithMacroStopped) {
    runner.macro = makeMacro({typed("a")});
    runner.currentActionIndexPath = std::vector<std::size_t>(1, 0);
    runner.handleRunError(Failure::of(UserResolvableError{resolvable::ApplicationCouldntBeActivatedError{
                              platform::RunningApp{.pid = 9, .localizedName = "Notes"}}}),
                          false);
    EXPECT_EQ(alerts.shown().back().spec.messageText, "Macro stopped");
    EXPECT_EQ(alerts.shown().back().spec.informativeText, "Quillory tried to type \"a\", but couldn't activate Notes.");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RunFailuresTest, badStoredValuesFailInOrder) {
    auto click = std::make_shared<SystemClickAction>(
        1, 0, 0, ClickTargetStrategy::screenRelative(), std::nullopt, std::vector<NeighboringElement>{}, ModifierSet{},
        Point{10, 10}, Point{}, notesApp(), std::nullopt, false, std::numeric_limits<std::uint64_t>::max(), std::nullopt);
    auto endless = std::make_shared<ManualWaitAction>(std::numeric_limits<std::uint64_t>::max(), std::nullopt, std::nullopt);
    runner.run(makeMacro({endless, click, typed("never")}), false, 1, false);
    loop().advance(std::chrono::hours(24) + 1s);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].spec.informativeText, "Quillory tried to " + [&] {
        auto title = click->title();
        title[0] = static_cast<char>(std::tolower(title[0]));
        return title;
    }() + ", but the click count of this step isn't valid.");
    EXPECT_EQ(desk.app("com.example.notes").typedText(), "");
    EXPECT_FALSE(runner.isRunning);

    // A count past any person's clicks fails the same way, before a single event is built.
    for (std::int64_t count : {MacroRunner::maxClickCount + 1, std::int64_t{1} << 62}) {
        const auto shown = alerts.shown().size();
        desk.eventPoster().clearPostedEvents();
        auto many = std::make_shared<SystemClickAction>(1, count, 0, ClickTargetStrategy::screenRelative(), std::nullopt,
                                                        std::vector<NeighboringElement>{}, ModifierSet{}, Point{10, 10},
                                                        Point{}, notesApp(), std::nullopt, false, 0, std::nullopt);
        runner.run(makeMacro({many, typed("never")}), false, 1, false);
        loop().advance(1s);
        ASSERT_EQ(alerts.shown().size(), shown + 1);
        EXPECT_THAT(alerts.shown().back().spec.informativeText, ::testing::EndsWith("the click count of this step isn't valid."));
        EXPECT_EQ(mouseMoves(), posted().size());
    }

    // Steps whose stored paths are empty stop the run the same way, one alert each, nothing after them.
    for (auto step : {std::shared_ptr<Action>(std::make_shared<DockItemClickAction>()),
                      std::shared_ptr<Action>(std::make_shared<MenuItemClickAction>(std::vector<std::string>{}, 0, 1,
                                                                                    ModifierSet{}, 0, std::nullopt))}) {
        const auto shown = alerts.shown().size();
        runner.run(makeMacro({step, typed("never")}), false, 1, false);
        // A menu step looks for its menu for a second first.
        loop().advance(2s);
        EXPECT_EQ(alerts.shown().size(), shown + 1);
        EXPECT_EQ(alerts.shown().back().spec.messageText, "Macro stopped");
        EXPECT_EQ(desk.app("com.example.notes").typedText(), "");
        EXPECT_FALSE(runner.isRunning);
    }
}

} // namespace
} // namespace quillory::testing
