#include "runner/testing/RunnerTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

using ::testing::ElementsAre;

class ResolutionPromptTest : public RunnerTest {
protected:
    std::shared_ptr<TypedTextAction> step = typed("x");

    Promise<UserResolvableErrorResolution> ask(UserResolvableError::Case error) {
        auto answer = runner.askUser(UserResolvableError{std::move(error)}, step);
        loop().runUntilIdle();
        return answer;
    }
    const platform::AlertSpec& sheet() {
        static const platform::AlertSpec none;
        return alerts.openSheet() ? alerts.openSheet()->spec : none;
    }
    std::vector<platform::AnalyticsEvent> events() { return analytics.events(); }
    platform::AnalyticsEvent resolved(std::string errorType, std::string resolution) {
        return {"userResolvableErrorResolved", platform::PropertyMap{{"errorType", errorType}, {"resolution", resolution}}};
    }
};

TEST_F(ResolutionPromptTest, textsAndButtonsOfEveryRow) {
    struct Row {
        UserResolvableError::Case error;
        std::string message, informative;
        std::vector<std::string> buttons;
    };
    currentBrowser = ExtensionSupportedBrowser::firefox;
    const Row rows[] = {
        {resolvable::WindowIdentificationError{}, "We're not sure which window you meant",
         "Choose the window you want to execute \"Type \"x\"\" in, or stop the macro.", {"Continue", "Stop Macro"}},
        {resolvable::SystemAttributeElementIdentificationError{}, "We're not sure which element you meant",
         "Quillory found multiple matches for \"Type \"x\"\", but none of them were in the same location you clicked. Did "
         "you mean one of these?",
         {"Continue", "Stop Macro"}},
        {resolvable::ApplicationCouldntBeActivatedError{platform::RunningApp{.pid = 5, .localizedName = "Notes"}},
         "Couldn't activate Notes", "Make Notes ready to run this macro on, or stop the macro.", {"Continue", "Stop Macro"}},
        {resolvable::TabNotOpen{"example.com"}, "Firefox isn't open to example.com to execute \"Type \"x\"\"",
         "Navigate to the page you meant on example.com and continue, or stop the macro", {"Continue", "Stop Macro"}},
        {resolvable::ApplicationNotRunning{AccessibilityApp{"Mail", "com.example.mail"}}, "Mail isn't open",
         "Quillory can open Mail, or you can stop the macro.", {"Always Open", "Open Once", "Stop Macro"}},
        {resolvable::PageDidntLoadError{}, "Still waiting for the page to load",
         "Click Continue when the page has loaded and we'll \"Type \"x\"\"", {"Continue", "Stop Macro"}},
        {resolvable::NoMatchingBrowserNodesFound{}, "We couldn't figure out what to click on for \"Type \"x\"\"",
         "It's possible that the element hasn't shown up yet, so Quillory is still searching. But if something has gone "
         "wrong you can stop the macro.",
         {"Stop Macro"}},
        {resolvable::OriginalWindowSizeTooLargeForScreen{}, "The screen is too small to resize the window",
         "When you recorded this click action the window was larger than your screen is now, so we can't resize the "
         "window.",
         {"Continue without resizing", "Stop Macro"}},
    };
    for (auto& row : rows) {
        UserResolvableError error{row.error};
        SCOPED_TRACE(error.caseName());
        auto answer = ask(row.error);
        ASSERT_EQ(alerts.openSheetCount(), 1u);
        EXPECT_EQ(sheet().messageText, row.message);
        EXPECT_EQ(sheet().informativeText, row.informative);
        EXPECT_EQ(sheet().buttons, row.buttons);
        EXPECT_EQ(alerts.openSheet()->sheetWindow, mainWindow.windowNumber());
        EXPECT_EQ(events().back().name, "userResolvableErrorEncountered");
        EXPECT_EQ(events().back().properties->at("errorType"), platform::PropertyValue(std::string(error.caseName())));
        // The last button always stops the macro.
        alerts.answer(row.buttons.size() - 1);
        loop().runUntilIdle();
        ASSERT_TRUE(answer.isRejected());
        EXPECT_TRUE(answer.failure()->is<MacroAbortedError>());
        EXPECT_EQ(events().back(), resolved(std::string(error.caseName()), "abort"));
    }
    EXPECT_EQ(ownActivations, 8);
}

TEST_F(ResolutionPromptTest, windowChoiceListsTitlesAndYieldsTheChosenWindow) {
    auto notes = desk.app("com.example.notes");
    auto doc = notes.addWindow("Doc", {{0, 0}, {400, 300}});
    auto nameless = notes.addWindow("", {{10, 10}, {400, 300}});
    nameless.fail("AXTitle", platform::AXError::noValue);
    auto answer = ask(resolvable::WindowIdentificationError{{doc, nameless}});
    ASSERT_TRUE(sheet().popUp);
    EXPECT_THAT(sheet().popUp->items, ElementsAre("Doc", "Untitled"));
    EXPECT_EQ(sheet().popUp->width, 250);
    EXPECT_EQ(sheet().popUp->height, 50);
    alerts.press("Continue", 1);
    loop().runUntilIdle();
    ASSERT_TRUE(answer.isFulfilled());
    EXPECT_EQ(std::get<resolution::WindowIdentified>(*answer.value()).window, nameless.element());
    EXPECT_EQ(events().back(), resolved("windowIdentificationError", "primaryButton"));
}

TEST_F(ResolutionPromptTest, elementChoiceSkipsUnreadableFramesAndYieldsTheElementOfTheLine) {
    auto window = desk.app("com.example.notes").addWindow("Doc", {{0, 0}, {800, 600}});
    auto unreadable = window.button("A", {{0, 0}, {10, 10}});
    unreadable.fail("AXFrame", platform::AXError::cannotComplete);
    auto first = window.button("B", {{100, 200}, {50, 20}});
    auto second = window.button("C", {{301, 401}, {3, 3}});
    auto answer = ask(resolvable::SystemAttributeElementIdentificationError{{unreadable, first, second}});
    EXPECT_THAT(sheet().popUp->items, ElementsAre("Screen location: →125 ↓210", "Screen location: →302 ↓402"));
    alerts.press("Continue", 1);
    loop().runUntilIdle();
    EXPECT_EQ(std::get<resolution::ElementIdentified>(*answer.value()).element, second.element());
}

TEST_F(ResolutionPromptTest, answersThatFulfilAtOnce) {
    auto activated = ask(resolvable::ApplicationCouldntBeActivatedError{});
    alerts.press("Continue");
    loop().runUntilIdle();
    EXPECT_TRUE(std::holds_alternative<resolution::ApplicationActivated>(*activated.value()));
    auto resize = ask(resolvable::OriginalWindowSizeTooLargeForScreen{});
    alerts.press("Continue without resizing");
    loop().runUntilIdle();
    EXPECT_TRUE(std::holds_alternative<resolution::ContinueWithoutResizingWindow>(*resize.value()));
    EXPECT_TRUE(runner.applyContinueWithoutResizingResolution(*resize.value()).isFulfilled());
    EXPECT_TRUE(runner.applyContinueWithoutResizingResolution(*activated.value()).isRejected());
}

TEST_F(ResolutionPromptTest, browserAnswersActivateTheBrowserReadWhenShownThen100Ms) {
    desk.installApp({.bundleId = "org.mozilla.firefox", .name = "Firefox", .bundlePath = "/Applications/Firefox.app",
                     .running = true});
    currentBrowser = ExtensionSupportedBrowser::firefox;
    auto tab = ask(resolvable::TabNotOpen{"example.com"});
    currentBrowser = ExtensionSupportedBrowser::chrome;
    alerts.press("Continue");
    loop().advance(99ms);
    EXPECT_TRUE(desk.app("org.mozilla.firefox").isFrontmost());
    EXPECT_TRUE(tab.isPending());
    loop().advance(1ms);
    EXPECT_TRUE(std::holds_alternative<resolution::TabOpened>(*tab.value()));

    // The browser has quit: the answer still comes, 100 ms later.
    auto page = ask(resolvable::PageDidntLoadError{});
    alerts.press("Continue");
    loop().advance(99ms);
    EXPECT_TRUE(page.isPending());
    loop().advance(1ms);
    EXPECT_TRUE(std::holds_alternative<resolution::PageLoaded>(*page.value()));
}

TEST_F(ResolutionPromptTest, launchAnswersLaunchThenAnswer100MsLater) {
    desk.installApp({.bundleId = "com.example.mail", .name = "Mail", .bundlePath = "/Applications/Mail.app",
                     .launchDelay = 300ms});
    const AccessibilityApp mail{"Mail", "com.example.mail"};
    for (auto [button, always] : {std::pair{"Always Open", true}, std::pair{"Open Once", false}}) {
        SCOPED_TRACE(button);
        if (desk.app("com.example.mail").isRunning()) desk.workspace().terminateNow(desk.app("com.example.mail").index());
        auto answer = ask(resolvable::ApplicationNotRunning{mail});
        alerts.press(button);
        loop().advance(399ms);
        EXPECT_TRUE(answer.isPending());
        loop().advance(1ms);
        ASSERT_TRUE(answer.isFulfilled());
        EXPECT_EQ(std::get<resolution::ApplicationLaunched>(*answer.value()).shouldLaunchAutomaticallyInFuture, always);
        EXPECT_EQ(events().back(), resolved("applicationNotRunning", always ? "primaryButton" : "secondaryButton"));
    }
    auto missing = ask(resolvable::ApplicationNotRunning{AccessibilityApp{"Gone", "com.example.gone"}});
    alerts.press("Open Once");
    loop().advance(1s);
    ASSERT_TRUE(missing.isRejected());
    EXPECT_EQ(missing.failure()->as<UnresolvableError>()->message, "We can't find Gone.");
}

TEST_F(ResolutionPromptTest, pointerGoesBackBeforeTheSheetOnlyDuringARun) {
    ask(resolvable::PageDidntLoadError{});
    EXPECT_EQ(mouseMoves(), 0u);
    runner.startingCursorPosition = Point{5, 6};
    ask(resolvable::PageDidntLoadError{});
    ASSERT_EQ(mouseMoves(), 1u);
    EXPECT_EQ(posted().back().event.location, (Point{5, 6}));
}

TEST_F(ResolutionPromptTest, withoutAMainWindowTheMacroStops) {
    hasMainWindow = false;
    auto answer = ask(resolvable::PageDidntLoadError{});
    EXPECT_TRUE(alerts.shown().empty());
    ASSERT_TRUE(answer.isRejected());
    EXPECT_TRUE(answer.failure()->is<MacroAbortedError>());
}

TEST_F(ResolutionPromptTest, analyticsFollowTheUsersSetting) {
    desk.defaults().set("isUsageDataCollectionEnabled", false);
    ask(resolvable::TabNotOpen{"example.com"});
    alerts.press("Stop Macro");
    loop().runUntilIdle();
    EXPECT_TRUE(events().empty());
    desk.defaults().set("isUsageDataCollectionEnabled", true);
    ask(resolvable::TabNotOpen{"example.com"});
    EXPECT_EQ(events().back().properties->at("fullError"), platform::PropertyValue("tabNotOpen(domain: \"example.com\")"));
}

// --- Acting on the answers inside a run --------------------------------------------------------------------------

class ResolutionHandlersTest : public RunnerTest {
protected:
    ResolutionHandlersTest() {
        desk.installApp({.bundleId = "com.example.mail", .name = "Mail", .bundlePath = "/Applications/Mail.app"});
    }
    const AccessibilityApp mail{"Mail", "com.example.mail"};
};

TEST_F(ResolutionHandlersTest, alwaysOpenLaunchesAndRemembersInTheStep) {
    auto step = typed("hi", mail);
    runner.run(makeMacro({step}), false, 1, false);
    loop().advance(1s);
    ASSERT_EQ(alerts.openSheetCount(), 1u);
    alerts.press("Always Open");
    loop().advance(2s);
    EXPECT_TRUE(step->shouldAutomaticallyLaunchApp());
    EXPECT_EQ(desk.app("com.example.mail").typedText(), "hi");
}

TEST_F(ResolutionHandlersTest, openOnceLaunchesAndAsksAgainNextRun) {
    auto step = typed("hi", mail);
    runner.run(makeMacro({step}), false, 1, false);
    loop().advance(1s);
    alerts.press("Open Once");
    loop().advance(2s);
    EXPECT_FALSE(step->shouldAutomaticallyLaunchApp());
    EXPECT_EQ(desk.app("com.example.mail").typedText(), "hi");
    desk.workspace().terminateNow(desk.app("com.example.mail").index());
    runner.run(makeMacro({step}), false, 1, false);
    loop().advance(1s);
    EXPECT_EQ(alerts.openSheetCount(), 1u);
}

TEST_F(ResolutionHandlersTest, failedAutomaticLaunchIsNotAPrompt) {
    auto step = typed("hi", AccessibilityApp{"Gone", "com.example.gone"});
    step->setShouldAutomaticallyLaunchApp(true);
    runner.run(makeMacro({step}), false, 1, false);
    loop().advance(1s);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].spec.messageText, "Macro stopped");
    EXPECT_EQ(alerts.shown()[0].spec.informativeText, "Quillory tried to type \"hi\", but we can't find Gone.");
}

TEST_F(ResolutionHandlersTest, unexpectedResolutionIsAnUnexpectedError) {
    auto applied = runner.applyApplicationLaunchedResolution(resolution::PageLoaded{}, typed("x"));
    ASSERT_TRUE(applied.isRejected());
    EXPECT_TRUE(applied.failure()->is<UnexpectedRunError>());
    auto remembered = runner.rememberIdentifiedWindow(resolution::PageLoaded{}, "com.example.notes", 1);
    EXPECT_FALSE(remembered);
}

TEST_F(ResolutionHandlersTest, chosenWindowIsRememberedOnlyWithAWindowNumber) {
    platform::AXElement window(42);
    auto first = runner.rememberIdentifiedWindow(resolution::WindowIdentified{window}, "com.example.notes", 7);
    EXPECT_EQ(first, window);
    EXPECT_TRUE(runner.identifiedWindowCache["com.example.notes"].empty());
}

} // namespace
} // namespace quillory::testing
