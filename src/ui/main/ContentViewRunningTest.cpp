// Running from the main window, its sheets and the Shortcuts check, on the simulated desktop.

#include "runner/testing/RunnerHarnessTesting.h"
#include "ui/main/testing/ContentViewTesting.h"

#include "actions/BrowserMenuItemClickAction.h"
#include "actions/SystemClickAction.h"
#include "model/Macro.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::ContentViewHarness;

constexpr const char* chrome = "com.google.Chrome";

struct Running : ::testing::Test, ContentViewHarness {
    Running() {
        view->setUp();
        loop.runUntilIdle();
    }
    std::string typedInNotes() { return desk.app("com.example.notes").typedText(); }
    void hold(ModifierSet modifiers) { eventListener.handleEvent(testing::modifiersNow(std::move(modifiers))); }
    std::shared_ptr<Action> browserStep() { return std::make_shared<BrowserMenuItemClickAction>(); }
    std::shared_ptr<Action> clickIn(AccessibilityApp app) {
        return std::make_shared<SystemClickAction>(1, 1, 0, ClickTargetStrategy::screenRelative(), std::nullopt,
                                                   std::vector<NeighboringElement>{}, ModifierSet{}, Point{300, 300},
                                                   Point{}, std::move(app), std::nullopt, false, 0, std::nullopt);
    }
    void runToTheEnd(const std::string& name) {
        select(name);
        send(command::Run{});
        loop.advance(30s);
    }
};

TEST_F(Running, anEmptyMacroRunsNotAndLeavesNoTrace) {
    addMacro("Nothing");
    runToTheEnd("Nothing");
    EXPECT_TRUE(macroNamed("Nothing")->runLogs().empty());
    EXPECT_FALSE(storeHarness.settings.macroLastRunAt(*store));
    EXPECT_FALSE(log.hasLineStartingWith("running macro"));
}

TEST_F(Running, aRunLogsOnTheMacroThatRanAndChecksTheExtensionsOnlyForBrowserSteps) {
    const auto greet = addMacro("Greet", {running().typed("hi"), running().wait(1'000)});
    const auto other = addMacro("Other", {running().typed("x")});
    select("Greet");
    send(command::Run{});
    EXPECT_TRUE(runner().isRunning);
    EXPECT_TRUE(log.hasLineStartingWith("running macro <Macro name=Greet"));
    EXPECT_TRUE(storeHarness.settings.macroLastRunAt(*store));
    select("Other");
    loop.advance(5s);
    EXPECT_EQ(typedInNotes(), "hi");
    ASSERT_EQ(greet->runLogs().size(), 1u);
    EXPECT_TRUE(greet->runLogs().back().stoppedAt);
    EXPECT_TRUE(other->runLogs().empty());
    EXPECT_EQ(versionChecks, 0);

    addMacro("Browse", {browserStep()});
    select("Browse");
    send(command::Run{});
    EXPECT_EQ(versionChecks, 1);
    send(command::Abort{});
}

TEST_F(Running, aHotkeyRunWaitsForItsModifiersAndKeepsItsRepeatCount) {
    const auto kana = addMacro("Kana", {running().typed("k")});
    kana->keyboardShortcut = Keystroke{KeyboardKey::kana, {Modifier::control}};
    hold({Modifier::control, Modifier::capsLock});
    send(command::RepeatMacro{kana->id(), 3});
    loop.advance(100ms);
    EXPECT_TRUE(kana->runLogs().empty());
    hold({Modifier::capsLock});
    loop.advance(10ms);
    EXPECT_EQ(kana->runLogs().size(), 1u);
    loop.advance(10s);
    EXPECT_EQ(typedInNotes(), "kkk");

    // Any other key waits too: the modifiers still held would be added to the typed keys.
    kana->keyboardShortcut = Keystroke{KeyboardKey::k, {Modifier::control}};
    hold({Modifier::control});
    send(command::RunMacro{kana->id()});
    loop.advance(100ms);
    EXPECT_EQ(kana->runLogs().size(), 1u);
    hold({});
    loop.advance(10ms);
    EXPECT_EQ(kana->runLogs().size(), 2u);
    loop.advance(10s);
    EXPECT_EQ(typedInNotes(), "kkkk");

    // Without a hotkey nothing fired the run, and it starts at once.
    kana->keyboardShortcut = std::nullopt;
    hold({Modifier::shift});
    send(command::RunMacro{kana->id()});
    EXPECT_EQ(kana->runLogs().size(), 3u);
}

TEST_F(Running, theExtensionHintNamesTheFirstBrowserClickedAndItsBoxSilencesBoth) {
    desk.installApp({.bundleId = chrome, .name = "Google Chrome", .running = true});
    desk.installApp({.bundleId = "org.mozilla.firefox", .name = "Firefox", .running = true});
    addMacro("Clicks", {clickIn({"Firefox", "org.mozilla.firefox"}), clickIn({"Chrome", chrome})});
    runToTheEnd("Clicks");
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->spec.messageText, "Quillory works better with the Firefox Extension");
    EXPECT_EQ(sheet()->spec.buttons, (std::vector<std::string>{"Install", "Not now"}));
    alerts.press("Not now", platform::CheckState::on);
    loop.runUntilIdle();

    addMacro("Chrome click", {clickIn({"Chrome", chrome})});
    runToTheEnd("Chrome click");
    EXPECT_FALSE(sheet());
}

TEST_F(Running, noHintWhileAnyStoredMacroHasABrowserStep) {
    desk.installApp({.bundleId = chrome, .name = "Google Chrome", .running = true});
    addMacro("Chrome click", {clickIn({"Chrome", chrome})});
    runToTheEnd("Chrome click");
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->spec.messageText, "Quillory works better with the Chrome Extension");
    alerts.press("Install");
    loop.runUntilIdle();

    addMacro("Browse", {browserStep()});
    runToTheEnd("Chrome click");
    EXPECT_FALSE(sheet());
}

TEST_F(Running, aRunThatFailsShowsTheRunnersPromptAsASheet) {
    addMacro("Gone", {running().typed("x", AccessibilityApp{"Nowhere", "com.example.nowhere"})});
    runToTheEnd("Gone");
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_TRUE(alerts.shown().back().sheetWindow);
}

TEST_F(Running, aMissingShortcutsToolIsReportedOnceForEachMacroWithAShortcutStep) {
    addMacro("Plain", {running().typed("x")});
    addMacro("Shortcut", {std::make_shared<ExecuteAppleShortcutAction>(0, std::string("Resize"))});
    addMacro("Another", {std::make_shared<ExecuteAppleShortcutAction>(0, std::string("Crop"))});
    const auto shown = alerts.shown().size();
    select("Plain");
    loop.runUntilIdle();
    EXPECT_EQ(alerts.shown().size(), shown);
    select("Shortcut");
    loop.runUntilIdle();
    ASSERT_EQ(alerts.shown().size(), shown + 1);
    EXPECT_EQ(alerts.shown().back().spec.messageText, "The Shortcuts app isn't installed");
    EXPECT_EQ(alerts.shown().back().spec.informativeText,
              "This macro has Apple Shortcuts steps, which can't run on this system.");
    alerts.press("OK");

    // Selected again: already told. Another such macro is told once too.
    select("Plain");
    select("Shortcut");
    loop.runUntilIdle();
    EXPECT_EQ(alerts.shown().size(), shown + 1);
    select("Another");
    loop.runUntilIdle();
    EXPECT_EQ(alerts.shown().size(), shown + 2);
    alerts.press("OK");

    desk.processes().installShortcuts({});
    addMacro("Third", {std::make_shared<ExecuteAppleShortcutAction>(0, std::string("Rotate"))});
    select("Third");
    loop.runUntilIdle();
    EXPECT_EQ(alerts.shown().size(), shown + 2);
}

} // namespace
} // namespace quillory
