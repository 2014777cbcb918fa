#include "runner/testing/RunnerTesting.h"

#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

class TargetApplicationTest : public RunnerTest {};

TEST_F(TargetApplicationTest, frontmostOrAbsentApplicationNeedsNoActivation) {
    EXPECT_TRUE(runner.bringAppToFront(typed("x")).isFulfilled());
    EXPECT_TRUE(runner.bringAppToFront(typed("x", std::nullopt)).isFulfilled());
    EXPECT_TRUE(runner.ensureAppIsRunning(typed("x", std::nullopt)).isFulfilled());
    EXPECT_EQ(desk.workspace().activationRequests(), 0);
}

TEST_F(TargetApplicationTest, twoInstancesCountAsRunningButAreNeitherActivatedNorTaken) {
    const AccessibilityApp twin{"Twin", "com.example.twin"};
    for (int i = 0; i < 2; ++i)
        desk.installApp({.bundleId = twin.bundleIdentifier, .name = twin.localizedName,
                         .bundlePath = "/Applications/Twin.app", .running = true});
    auto step = typed("x", twin);
    EXPECT_TRUE(runner.ensureAppIsRunning(step).isFulfilled());
    auto front = runner.bringAppToFront(step);
    loop().runUntilIdle();
    EXPECT_TRUE(front.isFulfilled());
    EXPECT_EQ(desk.workspace().activationRequests(), 0);
    const auto launchesBefore = desk.workspace().launches().size();
    runner.getRunningApplicationAndLaunchIfNecessary(twin);
    loop().advance(1s);
    EXPECT_EQ(desk.workspace().launches().size(), launchesBefore + 1);
}

TEST_F(TargetApplicationTest, notRunningWithoutLeaveIsUserResolvableAndNamesTheApp) {
    desk.installApp({.bundleId = "com.example.mail", .name = "Mail", .bundlePath = "/Applications/Mail.app"});
    auto result = runner.ensureAppIsRunning(typed("x", AccessibilityApp{"Mail", "com.example.mail"}));
    ASSERT_TRUE(result.isRejected());
    auto* error = result.failure()->as<UserResolvableError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(std::get<resolvable::ApplicationNotRunning>(error->value).app.localizedName, "Mail");
}

TEST_F(TargetApplicationTest, launchThatDeliversNoApplicationDidntOpen) {
    desk.installApp({.bundleId = "com.example.mail", .name = "Mail", .bundlePath = "/Applications/Mail.app"});
    // Installed under another bundle path than the workspace opens: the launch delivers nothing.
    auto [opened, resolver] = Promise<platform::RunningApp>::pending();
    runner.openApplication(resolver, "/Applications/Nowhere.app", AccessibilityApp{"Mail", "com.example.mail"});
    loop().advance(1s);
    ASSERT_TRUE(opened.isRejected());
    EXPECT_EQ(opened.failure()->as<UnresolvableError>()->message, "Mail didn't open.");
    EXPECT_TRUE(opened.failure()->as<UnresolvableError>()->shouldReport);
}

} // namespace
} // namespace quillory::testing
