#include "platform/NullAnalytics.h"
#include "platform/NullCrashReporter.h"
#include "platform/sim/SimAlerts.h"

#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

TEST(SimAlerts, sheetWaitsForItsAnswerWhichArrivesOnALaterTurn) {
    ManualRunLoop loop;
    SimAlerts alerts(loop);
    SimWindow window(7);
    std::optional<platform::AlertAnswer> answer;
    alerts.beginSheet(window, {.messageText = "Pick", .buttons = {"A", "B"}, .popUp = platform::PopUpSpec{{"x", "y"}, 1}},
                      [&](platform::AlertAnswer a) { answer = a; });
    ASSERT_NE(alerts.openSheet(), nullptr);
    EXPECT_EQ(alerts.openSheet()->sheetWindow, 7);
    EXPECT_FALSE(alerts.press("C"));
    EXPECT_TRUE(alerts.press("B"));
    EXPECT_FALSE(answer);
    loop.runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->response, 1001);
    // Without a choice the pop-up answers with the item it showed selected.
    EXPECT_EQ(answer->popUpIndex, 1);
    EXPECT_TRUE(alerts.shown()[0].answered);
    EXPECT_FALSE(alerts.answer(0));
}

TEST(SimAlerts, escapeIsTheCancelButtonAndEndingOneWindowsSheetLeavesTheOthers) {
    ManualRunLoop loop;
    SimAlerts alerts(loop);
    SimWindow main(1), preferences(2);
    std::vector<platform::AlertAnswer> answers;
    auto keep = [&](platform::AlertAnswer a) { answers.push_back(a); };
    alerts.beginSheet(main, {.messageText = "Saved", .buttons = {"OK"}}, keep);
    alerts.beginSheet(preferences, {.messageText = "Move?", .buttons = {"Move", "Cancel"}, .checkboxTitle = "Always"}, keep);

    EXPECT_FALSE(alerts.pressEscape()); // the oldest sheet has no "Cancel": it waits on
    alerts.endSheet(main);
    EXPECT_EQ(alerts.openSheet()->sheetWindow, 2);
    EXPECT_TRUE(alerts.press("Move", platform::CheckState::on));
    loop.runUntilIdle();
    ASSERT_EQ(answers.size(), 1u); // the ended sheet never answers
    EXPECT_EQ(answers[0].response, 1000);
    EXPECT_EQ(answers[0].checkbox, platform::CheckState::on);
    EXPECT_TRUE(alerts.shown()[0].ended);

    alerts.beginSheet(main, {.messageText = "Delete?", .buttons = {"Delete", "Cancel"}}, keep);
    EXPECT_TRUE(alerts.pressEscape());
    loop.runUntilIdle();
    EXPECT_EQ(answers.back().response, 1001);
}

TEST(SimAlerts, modalAlertTakesTheQueuedAnswer) {
    ManualRunLoop loop;
    SimAlerts alerts(loop);
    alerts.queueModalAnswer({1002, platform::CheckState::on, -1});
    auto answer = alerts.runModal({.messageText = "Sure?", .checkboxTitle = "Don't ask again"});
    EXPECT_EQ(answer.response, 1002);
    EXPECT_EQ(answer.checkbox, platform::CheckState::on);
    EXPECT_FALSE(alerts.shown()[0].sheetWindow);
}

TEST(NullTelemetry, keepsOnlyTheLatestCalls) {
    platform::NullAnalytics analytics;
    for (int i = 0; i < 300; ++i) analytics.logEvent("e" + std::to_string(i), std::nullopt);
    ASSERT_EQ(analytics.calls().size(), platform::RecentCalls<platform::NullAnalytics::Call>::kept);
    EXPECT_EQ(analytics.events().front().name, "e44");
    platform::NullCrashReporter reporter;
    reporter.setUser("u");
    reporter.captureMessage("m");
    EXPECT_EQ(reporter.messages(), std::vector<std::string>{"m"});
    EXPECT_EQ(reporter.calls().size(), 2u);
}

} // namespace
} // namespace quillory::sim
