// The command handler and the main view's set-up, on the simulated desktop.

#include "runner/testing/RunnerHarnessTesting.h"
#include "ui/main/testing/ContentViewTesting.h"

#include "model/Macro.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::ContentViewHarness;

struct Commands : ::testing::Test, ContentViewHarness {
    Commands() {
        // The store starts with one untitled macro; three named ones follow it.
        a = addMacro("Alpha", {running().typed("a")});
        b = addMacro("Beta", {running().typed("b")});
        c = addMacro("Gamma", {running().typed("c")});
        view->setUp();
        loop.runUntilIdle();
        select("Alpha");
    }
    std::shared_ptr<Macro> a, b, c;
    std::shared_ptr<Macro> slow() { return addMacro("Slow", {running().wait(60'000), running().typed("late")}); }
};

TEST_F(Commands, runCommandsAreIgnoredWhileBusyAndOnlyRepeatLastRecordedStillPrompts) {
    store->lastRecordedMacroID = b->id();
    const std::vector<KeyboardShortcutAction> ignored{
        command::RunMacro{b->id()},        command::RepeatMacro{b->id(), 2}, command::RunMacroByName{"Beta"},
        command::Run{},                    command::ShowRepeatMacroPrompt{b->id()},
        command::RunLastRecordedMacro{},
    };
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "recording" : "running");
        const auto other = slow();
        if (recording) {
            store->isRecording = true;
        } else {
            select("Slow");
            send(command::Run{});
            ASSERT_TRUE(runner().isRunning);
        }
        select("Alpha");
        const auto beeps = desk.appHost().beeps();
        for (const auto& command : ignored) send(command);
        EXPECT_TRUE(b->runLogs().empty());
        EXPECT_TRUE(repeatPrompts.empty());
        EXPECT_EQ(selectedName(), "Alpha");
        EXPECT_EQ(desk.appHost().beeps(), beeps + 1) << "the last-recorded run beeps instead";
        send(command::RepeatLastRecordedMacro{});
        ASSERT_EQ(repeatPrompts.size(), 1u);
        EXPECT_EQ(repeatPrompts.front(), b);
        repeatPrompts.clear();
        store->isRecording = false;
        send(command::Abort{});
        store->deleteMacro(other->id());
        loop.runUntilIdle();
    }
}

TEST_F(Commands, aMacroIDNoMacroHasChangesNothingAndTheLastRecordedCommandsBeepWithoutOne) {
    const auto nobody = Uuid::random();
    for (const auto& command : std::vector<KeyboardShortcutAction>{
             command::RunMacro{nobody}, command::RepeatMacro{nobody, 3}, command::ShowRepeatMacroPrompt{nobody}})
        send(command);
    EXPECT_FALSE(runner().isRunning);
    EXPECT_TRUE(repeatPrompts.empty());
    send(command::RunLastRecordedMacro{});
    send(command::RepeatLastRecordedMacro{});
    EXPECT_EQ(desk.appHost().beeps(), 2);
}

TEST_F(Commands, runByNameTrimsBothSidesAndAsksWhenNoneOrSeveralMatch) {
    b->name = "Report  ";
    send(command::RunMacroByName{"  Report\n"});
    EXPECT_EQ(selectedName(), "Report  ");
    EXPECT_EQ(b->runLogs().size(), 1u);
    send(command::Abort{});

    send(command::RunMacroByName{"report"});
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->spec.messageText, "Macro not found");
    EXPECT_EQ(sheet()->spec.informativeText, "Quillory can't find a macro with the name \"report\".");
    // Asked again while it is open, the notice is not stacked; once answered, it shows again.
    const auto shownBefore = alerts.shown().size();
    send(command::RunMacroByName{"report"});
    send(command::RunMacroByName{"other"});
    EXPECT_EQ(alerts.shown().size(), shownBefore);
    alerts.press("OK");
    loop.runUntilIdle();
    EXPECT_FALSE(sheet());
    send(command::RunMacroByName{"report"});
    EXPECT_EQ(alerts.shown().size(), shownBefore + 1);
    alerts.press("OK");
    loop.runUntilIdle();

    c->name = "Report";
    send(command::RunMacroByName{"Report"});
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->spec.messageText, "Multiple macros found");
    EXPECT_EQ(sheet()->spec.informativeText, "Quillory found 2 macros with the name \"Report\". Change the names, or "
                                             "use a macro's URL to run it.");
    EXPECT_EQ(b->runLogs().size(), 1u);
    EXPECT_TRUE(c->runLogs().empty());
}

TEST_F(Commands, aNoticeFromALinkBringsTheMainWindowWhenThereIsNoneOnTheScreen) {
    controller.hasWindow = false;
    send(command::RunMacroByName{"nobody"});
    EXPECT_FALSE(sheet()) << "with nothing to make a window, there is nowhere to show it";

    int made = 0;
    view->setShowMainWindow([&] {
        ++made;
        controller.hasWindow = true;
        controller.window_->makeKeyAndOrderFront();
    });
    send(command::RunMacroByName{"nobody"});
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(sheet()) << "the notice was dropped";
    EXPECT_EQ(sheet()->spec.messageText, "Macro not found");
    alerts.press("OK");
    loop.runUntilIdle();

    // Closed since: it comes back for the next notice; while it is on the screen it is left as it is.
    controller.window_->close();
    send(command::RunMacroByName{"nobody"});
    EXPECT_EQ(made, 2);
    ASSERT_TRUE(sheet());
    alerts.press("OK");
    loop.runUntilIdle();
    send(command::RunMacroByName{"nobody"});
    EXPECT_EQ(made, 2);
}

TEST_F(Commands, copyMacroURIPutsTheUpperCaseIDEvenOfNoMacro) {
    const auto id = *Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    send(command::CopyMacroURI{id});
    EXPECT_EQ(desk.pasteboard().string(), "quillory://run-macro/0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
}

TEST_F(Commands, theSelectionWalksTheDisplayedListWithoutWrappingAround) {
    struct Case {
        const char* from;
        std::string filter;
        KeyboardShortcutAction command;
        const char* selected;
    };
    const Case cases[] = {
        {"Gamma", "", command::SelectNextMacro{}, "Gamma"},
        {"Alpha", "", command::SelectNextMacro{}, "Beta"},
        {"Beta", "", command::SelectPreviousMacro{}, "Alpha"},
        {"Untitled", "", command::SelectPreviousMacro{}, "Untitled"},
        {"Untitled", "", command::SelectAnotherMacro{}, "Alpha"},
        {"Beta", "", command::SelectAnotherMacro{}, "Alpha"},
        // The filter hides the selected macro: next takes the first shown, previous and another the last.
        {"Alpha", "ta", command::SelectNextMacro{}, "Beta"},
        {"Alpha", "ta", command::SelectPreviousMacro{}, "Beta"},
        {"Untitled", "a", command::SelectAnotherMacro{}, "Gamma"},
        {"Beta", "beta", command::SelectAnotherMacro{}, "Beta"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.from) + " / " + test.filter + " / " + std::string(test.command.name()));
        select(test.from == std::string("Untitled") ? store->macros->front()->name.get() : test.from);
        view->isShowingFilterField = !test.filter.empty();
        view->searchFieldText = test.filter;
        send(test.command);
        const std::string expected =
            test.selected == std::string("Untitled") ? store->macros->front()->name.get() : test.selected;
        EXPECT_EQ(selectedName(), expected);
    }
}

TEST_F(Commands, movingAMacroStopsAtTheEndsOfTheList) {
    const auto before = names();
    select(before.front());
    send(command::MoveMacroUp{});
    EXPECT_EQ(names(), before);
    send(command::MoveMacroDown{});
    EXPECT_EQ(names(), (std::vector<std::string>{before[1], before[0], "Beta", "Gamma"}));
    EXPECT_EQ(selectedName(), before[0]);
    select("Gamma");
    send(command::MoveMacroDown{});
    EXPECT_EQ(names().back(), "Gamma");
    send(command::MoveMacroUp{});
    EXPECT_EQ(names(), (std::vector<std::string>{before[1], before[0], "Gamma", "Beta"}));
    EXPECT_EQ(selectedName(), "Gamma");
}

TEST_F(Commands, createNewMakesAnUntitledMacroExceptWhileRecording) {
    const auto count = store->macros->size();
    send(command::CreateNew{});
    ASSERT_EQ(store->macros->size(), count + 1);
    EXPECT_EQ(store->selectedMacro(), store->macros->back());
    store->isRecording = true;
    send(command::CreateNew{});
    send(command::DuplicateMacro{a->id()});
    EXPECT_EQ(store->macros->size(), count + 1);
    store->isRecording = false;
    send(command::DuplicateMacro{a->id()});
    EXPECT_EQ(store->macros->size(), count + 2);
}

TEST_F(Commands, recordingIntoScratchTwiceStartsThenStopsAndMakesTheScratchMacroOnce) {
    send(command::StartRecordingToScratch{});
    EXPECT_TRUE(store->isRecording.get());
    EXPECT_EQ(selectedName(), "Scratch");
    send(command::StopRecordingOrStartRecordingToScratch{});
    EXPECT_FALSE(store->isRecording.get());
    select("Alpha");
    send(command::StopRecordingOrStartRecordingToScratch{});
    EXPECT_TRUE(store->isRecording.get());
    EXPECT_EQ(selectedName(), "Scratch");
    EXPECT_EQ(std::ranges::count(names(), std::string("Scratch")), 1);
}

TEST_F(Commands, abortMarksTheMacroThatRanNotTheOneSelectedMeanwhile) {
    const auto long_ = slow();
    select("Slow");
    send(command::Run{});
    ASSERT_TRUE(runner().isRunning);
    select("Beta");
    send(command::Abort{});
    EXPECT_FALSE(runner().isRunning);
    ASSERT_EQ(long_->runLogs().size(), 1u);
    EXPECT_TRUE(long_->runLogs().back().wasAborted);
    EXPECT_TRUE(b->runLogs().empty());

    // Nothing runs: the abort still goes through, and marks nothing.
    send(command::Abort{});
    EXPECT_EQ(long_->runLogs().size(), 1u);
}

TEST_F(Commands, theExtensionsAbortStopsARunLikeTheStopButton) {
    const auto long_ = slow();
    select("Slow");
    send(command::Run{});
    ASSERT_TRUE(runner().isRunning);
    platform::HttpRequest post{"POST", "/", {{"Host", "127.0.0.1:" + std::to_string(WebServer::productionPort)}},
                               R"({"eventType": "abort", "browserEvent": {"browserName": "chrome"}, "browserName": "chrome"})"};
    post.headers.emplace_back("Origin", "chrome-extension://abcdefghijklmnopabcdefghijklmnop");
    (void)server.deliver(post);
    loop.runUntilIdle();
    EXPECT_FALSE(runner().isRunning);
    EXPECT_TRUE(long_->runLogs().back().wasAborted);
}

TEST_F(Commands, aRepeatOfNoPassesStartsNothing) {
    for (const std::int64_t count : {0, -2}) send(command::RepeatMacro{b->id(), count});
    EXPECT_TRUE(b->runLogs().empty());
    EXPECT_FALSE(runner().isRunning);
}

TEST_F(Commands, deletingAsksFirstAndSelectsTheMacroAboveBeforehand) {
    select("Beta");
    send(command::Delete{});
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->spec.messageText, "Are you sure you want to delete the \"Beta\" macro?");
    alerts.press("Cancel");
    loop.runUntilIdle();
    EXPECT_TRUE(macroNamed("Beta"));

    send(command::Delete{});
    alerts.press("Delete");
    loop.runUntilIdle();
    EXPECT_FALSE(macroNamed("Beta"));
    EXPECT_EQ(selectedName(), "Alpha");

    // From the list's row menu it goes at once.
    view->deleteMacroFromList(*c);
    loop.runUntilIdle();
    EXPECT_FALSE(macroNamed("Gamma"));
    EXPECT_FALSE(sheet());
}

TEST_F(Commands, theFilterFieldCommandShowsAndFocusesTheFieldAndResigningClearsOption) {
    send(command::ShowFilterMacrosField{});
    EXPECT_TRUE(view->isShowingFilterField.get());
    EXPECT_TRUE(view->searchFieldShouldFocus.get());
    view->isOptionHeldDown = true;
    send(command::AppWillResignActive{});
    EXPECT_FALSE(view->isOptionHeldDown.get());
}

TEST_F(Commands, theQuickLauncherTogglesAndRemembersTheApplicationInFront) {
    ASSERT_TRUE(view->quickLauncher());
    send(command::ActivateQuickLauncher{});
    EXPECT_TRUE(view->quickLauncher()->isVisible());
    ASSERT_TRUE(view->activeAppWhenQuickLauncherOpened());
    EXPECT_EQ(view->activeAppWhenQuickLauncherOpened()->bundleId, "com.example.notes");
    send(command::ActivateQuickLauncher{});
    EXPECT_FALSE(view->quickLauncher()->isVisible());
}

// --- Set-up ----------------------------------------------------------------------------------------------------

struct SetUp : ::testing::Test, ContentViewHarness {};

TEST_F(SetUp, nothingHappensBeforeOnboardingAndBusCommandsAreDroppedWithALogLine) {
    desk.defaults().set("hasBeenLaunchedBefore-2", false);
    view->setUp();
    loop.advance(5s);
    EXPECT_FALSE(view->hasBeenSetUp());
    EXPECT_FALSE(hotkeyReceiver);
    const auto count = store->macros->size();
    storeHarness.commands.send(command::CreateNew{});
    send(command::ActivateQuickLauncher{});
    loop.runUntilIdle();
    EXPECT_EQ(store->macros->size(), count);
    EXPECT_TRUE(log.hasLineStartingWith("Command dropped before set-up: createNew"));
}

TEST_F(SetUp, withoutTrustItPollsEveryHalfSecondAndThenSetsUpOnce) {
    desk.accessibility().setTrusted(false);
    view->setUp();
    loop.advance(1200ms);
    EXPECT_FALSE(view->hasPermissions.get());
    desk.accessibility().setTrusted(true);
    loop.advance(499ms);
    EXPECT_TRUE(view->hasPermissions.get());
    EXPECT_TRUE(view->hasBeenSetUp());
    EXPECT_EQ(arrowClosings, 1);
    ASSERT_TRUE(hotkeyReceiver);
    const auto launcher = view->quickLauncher();
    view->setUp();
    EXPECT_EQ(view->quickLauncher(), launcher);
    EXPECT_EQ(arrowClosings, 1);

    // The bus delivers on a later turn, once.
    const auto count = store->macros->size();
    storeHarness.commands.send(command::CreateNew{});
    EXPECT_EQ(store->macros->size(), count);
    loop.runUntilIdle();
    EXPECT_EQ(store->macros->size(), count + 1);
    // A recognized hotkey goes straight to the handler.
    hotkeyReceiver(command::CreateNew{});
    EXPECT_EQ(store->macros->size(), count + 2);
}

TEST_F(SetUp, heldModifiersAndTheOptionKeyAreFollowed) {
    view->setUp();
    loop.runUntilIdle();
    eventListener.handleEvent(testing::modifiersNow({Modifier::command, Modifier::shift}));
    EXPECT_EQ(view->activeModifiers(), (ModifierSet{Modifier::command, Modifier::shift}));
    desk.user().flags(0x80000);
    loop.runUntilIdle();
    desk.appHost().deliverLocal({.type = platform::EventType::flagsChanged, .flags = 0x80000});
    EXPECT_TRUE(view->isOptionHeldDown.get());
    desk.user().flags(0);
    loop.runUntilIdle();
    desk.appHost().deliverLocal({.type = platform::EventType::flagsChanged, .flags = 0});
    EXPECT_FALSE(view->isOptionHeldDown.get());

    // Option let go while another window had the keyboard: only the system-wide listener sees it.
    desk.user().flags(0x80000);
    loop.runUntilIdle();
    desk.appHost().deliverLocal({.type = platform::EventType::flagsChanged, .flags = 0x80000});
    ASSERT_TRUE(view->isOptionHeldDown.get());
    eventListener.handleEvent(testing::modifiersNow({Modifier::alt, Modifier::command}));
    EXPECT_TRUE(view->isOptionHeldDown.get());
    eventListener.handleEvent(testing::modifiersNow({Modifier::command}));
    EXPECT_FALSE(view->isOptionHeldDown.get());
}

} // namespace
} // namespace quillory
