#include "input/ApplicationActivator.h"

#include "core/UniqueID.h"
#include "input/WindowIdentification.h"
#include "platform/sim/SimDesktop.h"
#include "errors/RunErrors.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace std::chrono_literals;

struct Activation : ::testing::Test {
    sim::SimDesktop desk;
    sim::SimApp notes = desk.installApp({.bundleId = "com.example.notes", .name = "Notes", .running = true});
    sim::SimApp editor = desk.installApp({.bundleId = "com.example.editor", .name = "Editor", .running = true});
    ApplicationActivator activator{{desk.workspace(), desk.accessibility(), desk.loop()}};

    Activation() {
        notes.addWindow("Front", {{0, 30}, {200, 200}});
        desk.setFrontmost("com.example.notes");
    }
    platform::RunningApp running(const sim::SimApp& app) { return *NSRunningApplication::runningApplication(desk.workspace(), app.bundleId()); }
};

TEST_F(Activation, theFrontmostApplicationIsFulfilledAtOnceWithoutAnObserverOrAnId) {
    const auto before = nextUniqueID();
    auto done = activator.activateAndWait(running(notes)).done;
    EXPECT_TRUE(done.isFulfilled());
    EXPECT_EQ(nextUniqueID(), before + 1);
    EXPECT_EQ(desk.workspace().activationRequests(), 0);
    EXPECT_EQ(activator.activationObserverCount(), 0u);
}

TEST_F(Activation, aNotificationWhileAnotherApplicationIsInFrontActivatesAgainAndKeepsWaiting) {
    editor.addWindow("Doc", {{300, 30}, {200, 200}});
    editor.setActivationDelay(100ms);
    auto done = activator.activateAndWait(running(editor)).done;
    EXPECT_EQ(activator.activationObserverCount(), 1u);

    desk.accessibility().postNotification(editor.element(), "AXApplicationActivated");
    desk.loop().runUntilIdle();
    EXPECT_TRUE(done.isPending());
    EXPECT_EQ(desk.workspace().activationRequests(), 2);

    desk.loop().advance(100ms);
    EXPECT_TRUE(done.isFulfilled());
    EXPECT_TRUE(editor.isFrontmost());
    EXPECT_EQ(activator.activationObserverCount(), 0u);
}

TEST_F(Activation, aNotificationBeforeTheApplicationIsNamedFrontmostIsFollowedByAWatchOfTheFrontmostApplication) {
    editor.addWindow("Doc", {{300, 30}, {200, 200}});
    editor.setActivationDelay(60s);
    auto done = activator.activateAndWait(running(editor)).done;
    desk.accessibility().postNotification(editor.element(), "AXApplicationActivated");
    desk.accessibility().postNotification(editor.element(), "AXApplicationActivated");
    desk.loop().runUntilIdle();
    EXPECT_TRUE(done.isPending());

    // In front now, with no second notification.
    desk.setFrontmost("com.example.editor");
    desk.loop().advance(ApplicationActivator::frontmostPollInterval);
    EXPECT_TRUE(done.isFulfilled());
    EXPECT_EQ(activator.activationObserverCount(), 0u);
}

TEST_F(Activation, anApplicationThatNeverComesToTheFrontKeepsWaitingForItsNotificationAfterTheWatch) {
    editor.addWindow("Doc", {{300, 30}, {200, 200}});
    editor.setActivationDelay(600s);
    auto done = activator.activateAndWait(running(editor)).done;
    desk.accessibility().postNotification(editor.element(), "AXApplicationActivated");
    desk.loop().advance(ApplicationActivator::frontmostPollInterval * (ApplicationActivator::frontmostPollCount + 5));
    EXPECT_TRUE(done.isPending());
    EXPECT_EQ(activator.activationObserverCount(), 1u);
    desk.setFrontmost("com.example.editor");
    desk.accessibility().postNotification(editor.element(), "AXApplicationActivated");
    desk.loop().runUntilIdle();
    EXPECT_TRUE(done.isFulfilled());
}

TEST_F(Activation, allWindowsMinimizedRaisesTheFirstAndFulfilsAfterTheSettleTime) {
    auto first = editor.addWindow("One", {{300, 30}, {200, 200}});
    auto second = editor.addWindow("Two", {{320, 50}, {200, 200}});
    desk.accessibility().setValue(first, "AXMinimized", true);
    desk.accessibility().setValue(second, "AXMinimized", true);
    auto done = activator.activateAndWait(running(editor)).done;
    desk.loop().runUntilIdle();
    EXPECT_TRUE(done.isPending());
    auto actions = desk.accessibility().performedActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].action, "AXRaise");

    desk.loop().advance(549ms);
    EXPECT_TRUE(done.isPending());
    desk.loop().advance(1ms);
    EXPECT_TRUE(done.isFulfilled());
}

TEST_F(Activation, oneVisibleWindowFulfilsWithTheNotification) {
    auto first = editor.addWindow("One", {{300, 30}, {200, 200}});
    editor.addWindow("Two", {{320, 50}, {200, 200}});
    desk.accessibility().setValue(first, "AXMinimized", true);
    auto done = activator.activateAndWait(running(editor)).done;
    desk.loop().runUntilIdle();
    EXPECT_TRUE(done.isFulfilled());
    EXPECT_TRUE(desk.accessibility().performedActions().empty());
}

// Without an observer the frontmost application is watched every 100 ms for up to 5 s.
TEST_F(Activation, withoutAnObserverTheFrontmostApplicationIsPolled) {
    struct Case {
        const char* name;
        bool failObserver;
    } cases[] = {{"observer creation fails", true}, {"the notification cannot be added", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimDesktop d;
        auto front = d.installApp({.bundleId = "com.example.front", .name = "Front", .running = true});
        auto slow = d.installApp({.bundleId = "com.example.slow", .name = "Slow", .running = true});
        auto stuck = d.installApp({.bundleId = "com.example.stuck", .name = "Stuck", .running = true});
        d.setFrontmost(front.bundleId());
        slow.setActivationDelay(300ms);
        stuck.setRefusesActivation(true);
        ApplicationActivator local{{d.workspace(), d.accessibility(), d.loop()}};
        auto arm = [&] {
            if (c.failObserver)
                d.accessibility().failNextObserverCreation(platform::AXError::cannotComplete);
            else
                d.accessibility().failNotification("AXApplicationActivated", platform::AXError::notificationUnsupported);
        };

        arm();
        auto comes = local.activateAndWait(*NSRunningApplication::runningApplication(d.workspace(), slow.bundleId())).done;
        EXPECT_EQ(local.activationObserverCount(), 0u);
        d.loop().advance(299ms);
        EXPECT_TRUE(comes.isPending());
        d.loop().advance(1ms);
        EXPECT_TRUE(comes.isFulfilled());

        arm();
        const auto stuckApp = *NSRunningApplication::runningApplication(d.workspace(), stuck.bundleId());
        auto never = local.activateAndWait(stuckApp).done;
        d.loop().advance(4999ms);
        EXPECT_TRUE(never.isPending());
        d.loop().advance(1ms);
        ASSERT_TRUE(never.isRejected());
        const auto* error = never.failure()->as<UserResolvableError>();
        ASSERT_NE(error, nullptr);
        const auto* couldnt = std::get_if<resolvable::ApplicationCouldntBeActivatedError>(&error->value);
        ASSERT_NE(couldnt, nullptr);
        EXPECT_EQ(couldnt->application, stuckApp);
        EXPECT_TRUE(d.loop().pendingTimers().empty());
    }
}

// A caller that gives up must leave nothing behind, whichever way the activation was waiting.
TEST_F(Activation, cancelDropsTheTableEntryTheObserverAndThePolling) {
    editor.setActivationDelay(std::chrono::hours(1));
    const auto observersBefore = desk.accessibility().observerCount();
    auto observed = activator.activateAndWait(running(editor));
    EXPECT_EQ(activator.activationObserverCount(), 1u);
    EXPECT_EQ(desk.accessibility().observerCount(), observersBefore + 1);
    observed.cancel();
    observed.cancel();
    EXPECT_EQ(activator.activationObserverCount(), 0u);
    EXPECT_EQ(desk.accessibility().observerCount(), observersBefore);
    desk.accessibility().postNotification(editor.element(), "AXApplicationActivated");
    desk.loop().runUntilIdle();
    EXPECT_EQ(desk.workspace().activationRequests(), 1);
    EXPECT_TRUE(observed.done.isPending());

    desk.accessibility().failNextObserverCreation(platform::AXError::cannotComplete);
    auto polled = activator.activateAndWait(running(editor));
    desk.loop().advance(250ms);
    polled.cancel();
    // Neither the 5 s limit nor the application's coming to the front, an hour on, settles it.
    desk.loop().advance(std::chrono::hours(2));
    ASSERT_TRUE(editor.isFrontmost());
    EXPECT_TRUE(polled.done.isPending());
    EXPECT_TRUE(observed.done.isPending());
}

TEST_F(Activation, cancelAfterTheOutcomeOrTheActivatorChangesNothing) {
    editor.addWindow("Doc", {{300, 30}, {200, 200}});
    std::function<void()> late;
    {
        ApplicationActivator local{{desk.workspace(), desk.accessibility(), desk.loop()}};
        auto done = local.activateAndWait(running(editor));
        desk.loop().runUntilIdle();
        ASSERT_TRUE(done.done.isFulfilled());
        done.cancel();
        EXPECT_TRUE(done.done.isFulfilled());
        desk.setFrontmost("com.example.notes");
        late = local.activateAndWait(running(editor)).cancel;
    }
    EXPECT_EQ(desk.accessibility().observerCount(), 0u);
    late();
}

TEST_F(Activation, lookUpByBundleIdentifierWantsExactlyOneInstance) {
    EXPECT_EQ(NSRunningApplication::runningApplication(desk.workspace(), "com.example.none"), std::nullopt);
    EXPECT_EQ(NSRunningApplication::runningApplication(desk.workspace(), "com.example.editor")->pid, editor.pid());
    desk.installApp({.bundleId = "com.example.editor", .name = "Editor 2", .bundlePath = "/Applications/Editor 2.app",
                     .running = true});
    EXPECT_EQ(NSRunningApplication::runningApplication(desk.workspace(), "com.example.editor"), std::nullopt);
}

} // namespace
} // namespace quillory
