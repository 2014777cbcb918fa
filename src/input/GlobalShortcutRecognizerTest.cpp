#include "input/GlobalShortcutRecognizer.h"

#include "input/ActiveTabURLTable.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/testing/HotkeyTesting.h"
#include "input/ElementAtPoint.h"
#include "input/SystemEventFactory.h"
#include "model/AccessibilityAppWorkspace.h"
#include "model/Macro.h"
#include "model/testing/RecordingLogTesting.h"
#include "platform/sim/SimDesktop.h"

#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include <map>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using enum Modifier;
using testing::hotkey;
using Status = EventConsumptionStatus;

constexpr std::uint32_t keyDown = 10, keyUp = 11, flagsChanged = 12;
constexpr const char* chrome = "com.google.Chrome";
constexpr const char* notes = "com.example.notes";

struct Tabs final : ActiveTabURLTable {
    std::map<ExtensionSupportedBrowser, std::string> urls;
    std::optional<platform::Url> activeTabURL(ExtensionSupportedBrowser browser) const override {
        auto it = urls.find(browser);
        if (it == urls.end()) return std::nullopt;
        return platform::Url(*boost::urls::parse_uri(it->second));
    }
};

struct Recognizer : ::testing::Test {
    sim::SimDesktop desk;
    testing::RecordingLog log;
    testing::HotkeyMacros make;
    Tabs tabs;
    GlobalKeyboardShortcuts table = KeyboardShortcutAction::defaultGlobalKeyboardShortcuts();
    bool recording = false, running = false;
    std::vector<std::pair<std::string, GlobalShortcutRecognizer::UsageEventProperties>> usageEvents;
    CurrentValueSubject<std::vector<std::shared_ptr<Macro>>> macros{std::vector<std::shared_ptr<Macro>>{}};
    std::vector<KeyboardShortcutAction> commands;
    GlobalShortcutRecognizer recognizer{
        {desk.loop(), desk.loop(), desk.workspace(), log, tabs, [this]() -> const GlobalKeyboardShortcuts& { return table; },
         [this] { return recording; }, [this] { return running; },
         [this](std::string_view name, const auto& properties) { usageEvents.emplace_back(name, properties); }},
        macros.publisher(), [this](const KeyboardShortcutAction& action) { commands.push_back(action); }};

    const Keystroke cmdK = hotkey(KeyboardKey::k, {command});

    Recognizer() {
        desk.installApp({.bundleId = chrome, .name = "Google Chrome", .running = true});
        desk.installApp({.bundleId = notes, .name = "Notes", .running = true});
        desk.setFrontmost(chrome);
    }

    void modifiers(ModifierSet held) {
        recognizer.handle(ModifiersChangedSystemEvent(flagsChanged, desk.loop().wallNow(), AccessibilityDataType::generic({}), held));
    }
    Status press(KeyboardKey key, ModifierSet held = {}, std::optional<SystemTime> at = std::nullopt) {
        modifiers(std::move(held));
        return recognizer.handle(
            KeystrokeSystemEvent(keyDown, at.value_or(desk.loop().wallNow()), AccessibilityDataType::generic({}), key));
    }
    // The commands that arrived, after the turns that deliver them.
    std::vector<KeyboardShortcutAction> delivered() {
        desk.loop().runUntilIdle();
        return std::exchange(commands, {});
    }
    static KeyboardShortcutAction run(const std::shared_ptr<Macro>& macro) { return command::RunMacro{macro->id()}; }
};

TEST_F(Recognizer, macroHotkeysGoWebsiteThenApplicationThenGlobalThenListOrder) {
    auto global1 = make.macro("Global 1", cmdK);
    auto global2 = make.macro("Global 2", cmdK);
    auto inChrome = make.macro("In Chrome", cmdK, AppScope::app({"Chrome", chrome}));
    auto onSite = make.macro("On example.com", cmdK, AppScope::website("example.com"));
    auto onOtherSite = make.macro("On other.com", cmdK, AppScope::website("other.com"));
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Macro>> list;
        const char* frontmost;
        std::string tab;
        std::shared_ptr<Macro> runs;
    } cases[] = {
        {"website wins", {global1, inChrome, onOtherSite, onSite}, chrome, "https://www.example.com/inbox", onSite},
        {"application next", {global1, inChrome, onSite}, chrome, "https://other.org/", inChrome},
        {"global elsewhere", {global1, inChrome, onSite}, notes, "https://www.example.com/", global1},
        {"earlier global first", {global2, global1}, notes, "", global2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        macros.send(c.list);
        desk.setFrontmost(c.frontmost);
        tabs.urls[ExtensionSupportedBrowser::chrome] = c.tab;
        EXPECT_EQ(press(KeyboardKey::k, {command}), Status::consumed);
        EXPECT_EQ(delivered(), std::vector<KeyboardShortcutAction>{run(c.runs)});
    }
}

TEST_F(Recognizer, websiteScopesMatchHttpAndHttpsAtTheHostWithoutWww) {
    auto onSite = make.macro("Site", cmdK, AppScope::website("example.com"));
    struct Case {
        const char* frontmost;
        ExtensionSupportedBrowser browser;
        std::optional<std::string> tab;
        bool matches;
    } cases[] = {
        {chrome, ExtensionSupportedBrowser::chrome, "https://www.example.com", true},
        {chrome, ExtensionSupportedBrowser::chrome, "http://example.com/a?b", true},
        {"org.mozilla.firefox", ExtensionSupportedBrowser::firefox, "https://example.com/", true},
        {chrome, ExtensionSupportedBrowser::chrome, "https://mail.example.com/", false},
        {chrome, ExtensionSupportedBrowser::chrome, "https://notexample.com/", false},
        {chrome, ExtensionSupportedBrowser::chrome, "ftp://example.com/", false},
        {chrome, ExtensionSupportedBrowser::chrome, "https://www.Example.com/", false},
        {chrome, ExtensionSupportedBrowser::firefox, "https://example.com/", false},  // Firefox's tab, Chrome in front
        {chrome, ExtensionSupportedBrowser::chrome, std::nullopt, false},
        {notes, ExtensionSupportedBrowser::chrome, "https://example.com/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.frontmost) + " " + c.tab.value_or("no tab"));
        tabs.urls.clear();
        if (c.tab) tabs.urls[c.browser] = *c.tab;
        EXPECT_EQ(hotkeyScopeMatches(*onSite, c.frontmost, tabs), c.matches);
    }
}

TEST_F(Recognizer, capsLockIsIgnoredAndAnExtraModifierIsAnotherHotkey) {
    auto macro = make.macro("M", cmdK);
    macros.send({macro});
    EXPECT_EQ(press(KeyboardKey::k, {command, capsLock}), Status::consumed);
    EXPECT_EQ(recognizer.currentModifiers(), ModifierSet{command});
    EXPECT_EQ(press(KeyboardKey::k, {command, shift}), Status::unconsumed);
    EXPECT_EQ(press(KeyboardKey::j, {command}), Status::unconsumed);
    EXPECT_EQ(delivered(), std::vector<KeyboardShortcutAction>{run(macro)});
}

TEST_F(Recognizer, globalCommandsComeBeforeMacrosAndTheSharedStopPairIsOneCommand) {
    const Keystroke quickRecord = hotkey(KeyboardKey::r, {command, alt});
    macros.send({make.macro("Shadowed", quickRecord)});
    EXPECT_EQ(press(KeyboardKey::r, {command, alt}), Status::consumed);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(delivered(), std::vector<KeyboardShortcutAction>{command::StartRecordingToScratch{}});
    ASSERT_EQ(usageEvents.size(), 1u);
    EXPECT_EQ(usageEvents[0].first, "startRecordingToScratch");
    EXPECT_EQ(usageEvents[0].second, (GlobalShortcutRecognizer::UsageEventProperties{{"source", "global keyboard shortcut"}}));

    table.emplace(command::StopRecording{}, quickRecord);
    press(KeyboardKey::r, {command, alt});
    EXPECT_EQ(delivered(), std::vector<KeyboardShortcutAction>{command::StopRecordingOrStartRecordingToScratch{}});

    // Commands sharing a hotkey are tried in case order, whichever was stored first.
    const Keystroke optCmdK = hotkey(KeyboardKey::k, {alt, command});
    for (bool launcherFirst : {true, false}) {
        table.clear();
        if (launcherFirst) table.emplace(command::ActivateQuickLauncher{}, optCmdK);
        table.emplace(command::RunLastRecordedMacro{}, optCmdK);
        if (!launcherFirst) table.emplace(command::ActivateQuickLauncher{}, optCmdK);
        press(KeyboardKey::k, {alt, command});
        EXPECT_EQ(delivered(), std::vector<KeyboardShortcutAction>{command::RunLastRecordedMacro{}});
    }
    table = KeyboardShortcutAction::defaultGlobalKeyboardShortcuts();

    // Without a frontmost application the global hotkeys still work, the macro hotkeys do not.
    macros.send({make.macro("Macro", cmdK)});
    desk.workspace().terminateNow(desk.app(chrome).index());
    desk.workspace().terminateNow(desk.app(notes).index());
    desk.loop().runUntilIdle();
    EXPECT_EQ(press(KeyboardKey::k, {command}), Status::unconsumed);
    EXPECT_EQ(press(KeyboardKey::space, {command, alt}), Status::consumed);
    EXPECT_EQ(delivered(), std::vector<KeyboardShortcutAction>{command::ActivateQuickLauncher{}});
}

TEST_F(Recognizer, aSecondEscapeBelow500WholeMillisecondsAbortsAndStops) {
    const auto t0 = desk.loop().wallNow() + 10s;
    const std::vector<KeyboardShortcutAction> abortAndStop{command::Abort{}, command::StopRecording{}};
    recording = true;
    EXPECT_EQ(press(KeyboardKey::escape, {}, t0), Status::unconsumed);
    EXPECT_EQ(press(KeyboardKey::escape, {}, t0 + 499'999us), Status::consumed);
    EXPECT_EQ(recognizer.escapeKeyLastHitAt(), t0);
    EXPECT_EQ(delivered(), abortAndStop);
    // Still measured from the first press.
    EXPECT_EQ(press(KeyboardKey::escape, {}, t0 + 300ms), Status::consumed);
    EXPECT_EQ(delivered(), abortAndStop);
    EXPECT_EQ(press(KeyboardKey::escape, {}, t0 + 500ms), Status::unconsumed);
    EXPECT_EQ(recognizer.escapeKeyLastHitAt(), t0 + 500ms);
    EXPECT_TRUE(delivered().empty());

    // Remembered while nothing records or runs; a run then makes the next press abort.
    recording = false;
    EXPECT_EQ(press(KeyboardKey::escape, {}, t0 + 2s), Status::unconsumed);
    running = true;
    EXPECT_EQ(press(KeyboardKey::escape, {}, t0 + 2s + 100ms), Status::consumed);
    EXPECT_EQ(delivered(), abortAndStop);

    // Escape with a modifier is a hotkey like any other.
    auto commandEscape = make.macro("Cmd-Esc", hotkey(KeyboardKey::escape, {command}));
    macros.send({commandEscape});
    EXPECT_EQ(press(KeyboardKey::escape, {command}, t0 + 2s + 200ms), Status::consumed);
    EXPECT_EQ(delivered(), std::vector<KeyboardShortcutAction>{run(commandEscape)});
}

TEST_F(Recognizer, theIndexFollowsTheListAndEveryMacrosHotkey) {
    auto macro = make.macro("M", cmdK);
    macros.send({macro});
    macro->keyboardShortcut = hotkey(KeyboardKey::j, {command});
    EXPECT_EQ(press(KeyboardKey::k, {command}), Status::unconsumed);
    EXPECT_EQ(press(KeyboardKey::j, {command}), Status::consumed);
    macros.send({});
    EXPECT_EQ(press(KeyboardKey::j, {command}), Status::unconsumed);
    macro->keyboardShortcut = cmdK;  // no longer listed, no longer followed
    EXPECT_EQ(press(KeyboardKey::k, {command}), Status::unconsumed);
    EXPECT_EQ(delivered(), std::vector<KeyboardShortcutAction>{run(macro)});
}

// Where keys must be grabbed beforehand, the taps are told Escape and every hotkey, following the index.
TEST_F(Recognizer, theTapsAreToldTheKeysItMaySwallowWheneverTheIndexIsRebuilt) {
    const auto& layout = desk.keyboardLayout();
    auto chord = [&](const char* key, std::uint64_t flags) {
        return platform::KeyChord{*layout.codeForKeyName(key), flags};
    };
    auto sorted = [](std::vector<platform::KeyChord> keys) {
        std::sort(keys.begin(), keys.end(),
                  [](const auto& a, const auto& b) { return std::tie(a.keyCode, a.flags) < std::tie(b.keyCode, b.flags); });
        return keys;
    };
    auto named = [&] { return sorted(desk.eventTaps().namedSwallowableKeys()); };
    table.clear();
    table.emplace(command::Abort{}, hotkey(KeyboardKey::f5, {control, bothShifts}));
    auto withHotkey = make.macro("Reply", cmdK);
    auto sameHotkey = make.macro("Reply too", cmdK);
    macros.send({withHotkey, sameHotkey, make.macro("No hotkey", std::nullopt)});
    SystemEventListener listener(desk.eventTaps(), desk.accessibility(), desk.loop(), log,
                                 [](const platform::RawEvent&) { return std::shared_ptr<SystemEvent>(); });
    auto unregister = recognizer.registerWith(listener, layout);
    // Named at once, before any press: a key not grabbed beforehand can no longer be swallowed.
    EXPECT_EQ(named(), sorted({chord("escape", 0), chord("f5", 0x60000), chord("k", 0x100000)}));

    withHotkey->keyboardShortcut = hotkey(KeyboardKey::j, {command, alt});
    desk.loop().runUntilIdle();
    EXPECT_EQ(named(), sorted({chord("escape", 0), chord("f5", 0x60000), chord("j", 0x180000), chord("k", 0x100000)}));
    macros.send({withHotkey});
    desk.loop().runUntilIdle();
    EXPECT_EQ(named(), sorted({chord("escape", 0), chord("f5", 0x60000), chord("j", 0x180000)}));

    table.clear();
    recognizer.globalKeyboardShortcutsChanged();
    desk.loop().runUntilIdle();
    EXPECT_EQ(named(), sorted({chord("escape", 0), chord("j", 0x180000)}));

    unregister();
    EXPECT_TRUE(named().empty());
    withHotkey->keyboardShortcut = cmdK;
    desk.loop().runUntilIdle();
    EXPECT_TRUE(named().empty());
}

// Through the simulated taps: the key-down is swallowed, its key-up reaches the application, and the command
// comes on a later turn.
TEST_F(Recognizer, aRecognizedKeyDownIsSwallowedAndItsKeyUpPasses) {
    auto macro = make.macro("Mail \"reply\"", cmdK);
    macros.send({macro});
    AccessibilityAppWorkspace apps(desk.workspace(), desk.bundle(), log, desk.loop());
    ElementAtPoint finder({desk.accessibility(), desk.workspace(), desk.windowList(), desk.screens(), log,
                           [] { return std::optional<Rect>(); }, [] { return std::vector<std::string>(); }});
    SystemEventFactory factory({desk.keyboardLayout(), desk.pasteboard(), desk.accessibility(), desk.workspace(),
                                desk.windowList(), finder, apps, desk.loop(), log, "", {}});
    SystemEventListener listener(desk.eventTaps(), desk.accessibility(), desk.loop(), log,
                                 [&](const platform::RawEvent& raw) { return factory.systemEvent(raw); });
    recognizer.registerWith(listener, desk.keyboardLayout());
    int turn = 0, keyDownTurn = 0, commandTurn = 0;
    desk.loop().addEndOfTurnObserver([&] { ++turn; });
    auto watch = listener.addEventCallback({SystemEventCategory::keyPress}, [&](const std::shared_ptr<SystemEvent>& e) {
        if (e->eventType == keyDown) keyDownTurn = turn;
    });
    std::vector<std::string> seenByTheCommandHandler;
    recognizer.onShortcutRecognized = [&](const KeyboardShortcutAction& action) {
        seenByTheCommandHandler.emplace_back(action.name());
        commandTurn = turn;
    };

    const auto k = *desk.keyboardLayout().codeForKeyName("k");
    desk.user().flags(0x100000);
    desk.user().keyDown(k, 0x100000);
    desk.loop().runUntilIdle();
    const auto keys = desk.app(chrome).keys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].type, flagsChanged);
    EXPECT_EQ(seenByTheCommandHandler, std::vector<std::string>{"runMacro"});
    EXPECT_GT(commandTurn, keyDownTurn);

    desk.user().keyUp(k, 0x100000);
    desk.loop().runUntilIdle();
    EXPECT_EQ(desk.app(chrome).keys().back().type, keyUp);
    const std::vector<std::string> recognized{"Macro hotkey recognized: " + macro->id().string() +
                                              " \"Mail \"reply\"\". Event: k, [command]"};
    EXPECT_EQ(log.echoedLines, recognized);

    desk.user().flags(0);
    desk.user().press(*desk.keyboardLayout().codeForKeyName("j"));
    desk.loop().runUntilIdle();
    EXPECT_EQ(desk.app(chrome).keys().size(), 5u);
}

} // namespace
} // namespace quillory
