#include "platform/posix/UnavailableAppleScriptRunner.h"
#include "runner/testing/RunnerTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

using ::testing::ElementsAre;

platform::Bytes bytes(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

class StepExecutorsTest : public RunnerTest {
protected:
    std::shared_ptr<PasteAction> pasteText(std::string text) {
        return std::make_shared<PasteAction>(notesApp(), 0, std::move(text), PasteStrategy::pasteText);
    }
    // The failure message a step's run ends with, from the "Macro stopped" alert.
    std::string stoppedWith(std::shared_ptr<Action> step) {
        runner.run(makeMacro({std::move(step)}), false, 1, false);
        loop().advance(1s);
        return alerts.shown().empty() ? "" : alerts.shown().back().spec.informativeText;
    }
    sim::SimApp notes() { return desk.app("com.example.notes"); }
};

// --- Paste -------------------------------------------------------------------------------------------------------

TEST_F(StepExecutorsTest, pasteTextBorrowsThePasteboardAndPutsEverythingBack) {
    std::vector<platform::PasteboardItem> before{{{{"public.png", bytes("PNG")}, {"public.utf8-plain-text", bytes("old")}}}};
    desk.pasteboard().writeItems(before);
    auto done = runner.executePasteAction(*pasteText("hello"));
    // While it is borrowed, the text is marked so that clipboard histories leave it out.
    ASSERT_EQ(desk.pasteboard().items().size(), 1u);
    EXPECT_THAT(desk.pasteboard().itemTypes()->at(0), ElementsAre("public.utf8-plain-text", "org.nspasteboard.TransientType",
                                                                 "org.nspasteboard.ConcealedType"));
    loop().advance(219ms);
    EXPECT_TRUE(done.isPending());
    EXPECT_THAT(notes().pastedTexts(), ElementsAre("hello"));
    loop().advance(1ms); // 100 ms, ⌘V (2 × 10 ms), 100 ms
    EXPECT_TRUE(done.isFulfilled());
    EXPECT_EQ(desk.pasteboard().items(), before);
}

TEST_F(StepExecutorsTest, pastePostsTheDesktopsPasteChord) {
    desk.keyboardLayout().setClipboardChords(platform::controlClipboardChords);
    runner.executePasteAction(*pasteText("hello"));
    loop().advance(1s);
    EXPECT_THAT(notes().pastedTexts(), ElementsAre("hello"));
    ASSERT_FALSE(posted().empty());
    EXPECT_EQ(posted().front().event.flags & (platform::controlModifierFlag | platform::commandModifierFlag),
              platform::controlModifierFlag);
}

TEST_F(StepExecutorsTest, pasteTextRestoresAnEmptyPasteboardAndAnEmptyText) {
    auto done = runner.executePasteAction(*pasteText(""));
    loop().advance(220ms);
    EXPECT_TRUE(done.isFulfilled());
    EXPECT_THAT(notes().pastedTexts(), ElementsAre(""));
    EXPECT_TRUE(desk.pasteboard().items().empty());
}

TEST_F(StepExecutorsTest, pasteTextLeavesWhatAnotherWriterPutThereMeanwhile) {
    desk.pasteboard().copyAsUser("mine");
    runner.executePasteAction(*pasteText("borrowed"));
    loop().advance(150ms);
    desk.pasteboard().copyAsUser("newer");
    loop().advance(100ms);
    EXPECT_EQ(desk.pasteboard().string(), "newer");
}

TEST_F(StepExecutorsTest, pasteTextDropsTypesThatCannotBeRead) {
    desk.pasteboard().writeItems({{{{"public.png", bytes("PNG")}, {"public.utf8-plain-text", bytes("old")}}}});
    desk.pasteboard().plantUnreadableType(0, "public.png");
    runner.executePasteAction(*pasteText("x"));
    loop().advance(220ms);
    EXPECT_THAT(desk.pasteboard().itemTypes()->at(0), ElementsAre("public.utf8-plain-text"));
}

TEST_F(StepExecutorsTest, pasteCurrentClipboardLeavesThePasteboardAndTakes120Ms) {
    desk.pasteboard().copyAsUser("clip");
    const auto changes = desk.pasteboard().changeCount();
    auto done = runner.executePasteAction(PasteAction(notesApp(), 0, "", PasteStrategy::pasteCurrentClipboard));
    loop().advance(119ms);
    EXPECT_TRUE(done.isPending());
    loop().advance(1ms);
    EXPECT_TRUE(done.isFulfilled());
    EXPECT_EQ(desk.pasteboard().changeCount(), changes);
    EXPECT_THAT(notes().pastedTexts(), ElementsAre("clip"));
}

// --- Scripts and shortcuts ---------------------------------------------------------------------------------------

TEST_F(StepExecutorsTest, appleScriptFailuresTable) {
    struct Case {
        const char* name;
        std::function<void(sim::SimAppleScriptRunner&)> arrange;
        std::string message;
    };
    const Case cases[] = {
        {"not made", [](auto& s) { s.refuseCreation("src"); }, "couldn't execute the AppleScript."},
        {"compile error with message",
         [](auto& s) { s.script("src", {.compileError = platform::ScriptError{"Expected end of line", std::nullopt}}); },
         "the AppleScript didn't compile:\n\nExpected end of line"},
        {"compile error without message", [](auto& s) { s.script("src", {.compileError = platform::ScriptError{}}); },
         "the AppleScript didn't compile."},
        {"run error with message",
         [](auto& s) { s.script("src", {.runError = platform::ScriptError{"Can't get item 3", std::nullopt}}); },
         "an error occurred while running the AppleScript:\n\nCan't get item 3"},
        {"run error without message", [](auto& s) { s.script("src", {.runError = platform::ScriptError{}}); },
         "an error occurred while running the AppleScript."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimAppleScriptRunner fresh;
        scripts = std::move(fresh);
        c.arrange(scripts);
        auto done = runner.executeAppleScriptAction(ExecuteAppleScriptAction(0, "src"));
        ASSERT_TRUE(done.isRejected());
        auto* error = done.failure()->as<UnresolvableError>();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message, c.message);
        EXPECT_FALSE(error->shouldReport);
    }
    sim::SimAppleScriptRunner fresh;
    scripts = std::move(fresh);
    EXPECT_TRUE(runner.executeAppleScriptAction(ExecuteAppleScriptAction(0, "return 3")).isFulfilled());
    EXPECT_THAT(scripts.executed(), ElementsAre("return 3"));
}

TEST_F(StepExecutorsTest, appleScriptOnLinuxFailsWithTheUnavailableMessage) {
    posix::UnavailableAppleScriptRunner unavailable;
    auto id = unavailable.create("display dialog \"hi\"");
    ASSERT_TRUE(id);
    auto compiled = unavailable.compile(*id);
    ASSERT_FALSE(compiled);
    EXPECT_EQ(compiled.error().briefMessage, "AppleScript is not available on this system.");
    EXPECT_FALSE(compiled.error().range);
    EXPECT_FALSE(unavailable.execute(*id));
}

TEST_F(StepExecutorsTest, shortcutNameReachesTheToolAsOneArgument) {
    desk.processes().installShortcuts({});
    const std::string name = "a\"; rm -rf ~ $(x)";
    auto done = runner.executeAppleShortcutAction(ExecuteAppleShortcutAction(0, name));
    EXPECT_TRUE(done.isFulfilled());
    EXPECT_THAT(desk.processes().runs().back(), ElementsAre("shortcuts", "run", name));
}

TEST_F(StepExecutorsTest, shortcutFailures) {
    auto none = runner.executeAppleShortcutAction(ExecuteAppleShortcutAction(0, std::nullopt));
    ASSERT_TRUE(none.isRejected());
    EXPECT_EQ(none.failure()->as<UnresolvableError>()->message, "you haven't selected a shortcut to run.");
    EXPECT_TRUE(none.failure()->as<UnresolvableError>()->shouldReport);
    auto missingTool = runner.executeAppleShortcutAction(ExecuteAppleShortcutAction(0, "Morning"));
    ASSERT_TRUE(missingTool.isRejected());
    EXPECT_EQ(missingTool.failure()->as<UnresolvableError>()->message, "Failed to run shortcut \"Morning\"");
}

TEST_F(StepExecutorsTest, nestedMacroStepWithoutAMacro) {
    EXPECT_EQ(stoppedWith(std::make_shared<ExecuteQuilloryMacroAction>(0, std::nullopt)),
              "Quillory tried to run another macro, but you haven't selected a macro to run.");
}

// --- Activating an application -----------------------------------------------------------------------------------

TEST_F(StepExecutorsTest, activateAppReopensWithAnEscapedNameThenActivates) {
    desk.installApp({.bundleId = "com.example.quote", .name = "Say \"Hi\" \\ Co", .bundlePath = "/Applications/Q.app",
                     .running = true});
    auto done = runner.executeActivateAppAction(
        ActivateAppAction(AccessibilityApp{"Say \"Hi\" \\ Co", "com.example.quote"}, std::nullopt, 0));
    loop().advance(1s);
    EXPECT_TRUE(done.isFulfilled());
    EXPECT_THAT(scripts.executed(), ElementsAre("tell application \"Say \\\"Hi\\\" \\\\ Co\" to reopen"));
    EXPECT_TRUE(desk.app("com.example.quote").isFrontmost());
}

TEST_F(StepExecutorsTest, activateAppLaunchesWhenNotRunningAndFailsWhenNotInstalled) {
    desk.installApp({.bundleId = "com.example.mail", .name = "Mail", .bundlePath = "/Applications/Mail.app",
                     .launchDelay = 300ms});
    auto launched = runner.executeActivateAppAction(ActivateAppAction(AccessibilityApp{"Mail", "com.example.mail"}, std::nullopt, 0));
    loop().advance(2s);
    EXPECT_TRUE(launched.isFulfilled());
    EXPECT_TRUE(desk.app("com.example.mail").isRunning());
    EXPECT_TRUE(log.hasLineStartingWith("MacroRunner#getRunningApplicationAndLaunchIfNecessary"));

    auto missing = runner.executeActivateAppAction(ActivateAppAction(chromeApp(), std::nullopt, 0));
    loop().advance(1s);
    ASSERT_TRUE(missing.isRejected());
    EXPECT_EQ(missing.failure()->as<UnresolvableError>()->message, "We can't find Chrome.");
    auto noApp = runner.executeActivateAppAction(ActivateAppAction(std::nullopt, std::nullopt, 0));
    ASSERT_TRUE(noApp.isRejected());
    EXPECT_TRUE(noApp.failure()->is<UnresolvableError>());
}

// --- The key-press wait ------------------------------------------------------------------------------------------

TEST_F(StepExecutorsTest, keyPressWaitEndsOnShiftOptionOrShiftCommandReturnAndSwallowsIt) {
    const auto returnCode = *desk.keyboardLayout().codeForKeyName(rawValue(KeyboardKey::returnKey));
    for (auto ending : {ModifierSet{Modifier::shift, Modifier::alt}, ModifierSet{Modifier::shift, Modifier::command}}) {
        SCOPED_TRACE(modifierEventFlags(ending));
        const auto typedBefore = notes().typedText();
        runner.run(makeMacro({std::make_shared<CyborgWaitAction>(0, std::nullopt), typed("x")}), false, 1, false);
        loop().advance(1s);
        ASSERT_EQ(keyPressListeners(), 1);
        EXPECT_EQ(eventListener.retainCount(SystemEventCategory::modifiersChanged), 1);
        // Named to the taps beforehand, so they can be swallowed where keys must be named first.
        auto named = desk.eventTaps().namedSwallowableKeys();
        EXPECT_NE(std::find(named.begin(), named.end(),
                            platform::KeyChord{returnCode, eventFlagsWithoutDeviceBits(ModifierSet{Modifier::shift, Modifier::alt})}),
                  named.end());
        auto returnKey = [&] { return eventListener.handleEvent(returnKeyDown()); };
        // Delivered, and the wait goes on.
        for (auto set : {ModifierSet{}, ModifierSet{Modifier::command}, ModifierSet{Modifier::alt},
                         ModifierSet{Modifier::shift, Modifier::alt, Modifier::command}}) {
            eventListener.handleEvent(modifiersNow(set));
            EXPECT_EQ(returnKey(), EventConsumptionStatus::unconsumed) << modifierEventFlags(set);
        }
        EXPECT_EQ(keyPressListeners(), 1);
        eventListener.handleEvent(modifiersNow(ending));
        EXPECT_EQ(returnKey(), EventConsumptionStatus::consumed);
        EXPECT_EQ(eventListener.retainCount(SystemEventCategory::modifiersChanged), 0);
        EXPECT_TRUE(desk.eventTaps().namedSwallowableKeys().empty());
        loop().advance(1s);
        EXPECT_EQ(keyPressListeners(), 0);
        EXPECT_EQ(notes().typedText(), typedBefore + "x");
    }
}

TEST_F(StepExecutorsTest, abortDuringKeyPressWaitRemovesTheListenerAndEndsTheRun) {
    runner.run(makeMacro({std::make_shared<CyborgWaitAction>(0, std::nullopt), typed("x")}), false, 1, false);
    loop().advance(1s);
    runner.abort();
    loop().advance(1s);
    EXPECT_EQ(keyPressListeners(), 0);
    EXPECT_FALSE(runner.isRunning);
    EXPECT_EQ(runner.macro, nullptr);
    EXPECT_EQ(notes().typedText(), "");
}

} // namespace
} // namespace quillory::testing
