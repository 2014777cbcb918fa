#include "actions/ManualWaitAction.h"
#include "actions/CyborgWaitAction.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

const AccessibilityApp notes{"Notes", "com.apple.Notes"};
const AccessibilityApp mail{"Mail", "com.apple.mail"};

TEST(ManualWaitAction, titleCountsWholeSecondsAndIsSingularOnlyForOne) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "Wait 0 seconds"},    {999, "Wait 0 seconds"},   {1000, "Wait 1 second"},
        {1500, "Wait 1 seconds"}, {2000, "Wait 2 seconds"}, {61000, "Wait 61 seconds"},
    };
    for (const auto& [ms, title] : cases) EXPECT_EQ(ManualWaitAction(ms, std::nullopt, std::nullopt).title(), title);
    EXPECT_EQ(CyborgWaitAction(0, std::nullopt).title(), "Pause until key press (Shift+Alt+Return)");
}

TEST(ManualWaitAction, storesBothAppsButNotTheLaunchFlag) {
    ManualWaitAction step(250, notes, mail);
    step.setShouldAutomaticallyLaunchApp(true);
    auto object = step.toJson();
    EXPECT_EQ(json::serialize(object), R"({"id":")" + step.id().string() +
                                           R"(","waitTime":250,"app":{"localizedName":"Notes","bundleIdentifier":"com.apple.Notes"},)"
                                           R"("previouslySelectedApp":{"localizedName":"Mail","bundleIdentifier":"com.apple.mail"}})");
    object["shouldAutomaticallyLaunchApp"] = true;
    auto back = ManualWaitAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)->app(), notes);
    EXPECT_EQ((*back)->previouslySelectedApp(), mail);
    EXPECT_FALSE((*back)->shouldAutomaticallyLaunchApp());
    EXPECT_EQ((*back)->description(), "<ManualWaitAction waitTime=250>");

    object.erase("previouslySelectedApp");
    EXPECT_FALSE((*ManualWaitAction::fromJson(object))->previouslySelectedApp());
    object.erase("waitTime");
    EXPECT_FALSE(ManualWaitAction::fromJson(object));
    EXPECT_TRUE(ManualWaitAction(0, std::nullopt, std::nullopt).scope().isGlobal());
}

TEST(CyborgWaitAction, keepsOnlyItsAppThroughJsonAndCopy) {
    CyborgWaitAction step(10, notes);
    step.setPreviouslySelectedApp(mail);
    step.setShouldAutomaticallyLaunchApp(true);
    auto object = step.toJson();
    EXPECT_EQ(json::serialize(object), R"({"id":")" + step.id().string() +
                                           R"(","waitTime":10,"app":{"localizedName":"Notes","bundleIdentifier":"com.apple.Notes"}})");
    object["previouslySelectedApp"] = mail.toJson();
    object["shouldAutomaticallyLaunchApp"] = true;
    auto back = CyborgWaitAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_FALSE((*back)->previouslySelectedApp());
    EXPECT_FALSE((*back)->shouldAutomaticallyLaunchApp());
    EXPECT_EQ((*back)->scope(), AppScope::app(notes));
    EXPECT_FALSE(step.copy()->previouslySelectedApp());
    EXPECT_EQ(step.description(), "<CyborgWaitAction waitTime=10>");
}

TEST(WaitActions, changingTheWaitIsAnnounced) {
    ManualWaitAction manual(100, std::nullopt, std::nullopt);
    CyborgWaitAction keyPress(100, std::nullopt);
    int announcements = 0;
    auto a = manual.objectWillChange.subscribe([&] { ++announcements; });
    auto b = keyPress.objectWillChange.subscribe([&] { ++announcements; });
    manual.setWaitTime(300);
    keyPress.setWaitTime(400);
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(manual.waitTime(), 300u);
    EXPECT_EQ(keyPress.waitTime(), 400u);
}

} // namespace
} // namespace quillory
