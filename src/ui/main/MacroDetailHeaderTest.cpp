#include "ui/main/MacroDetailHeader.h"

#include "actions/ActionStepFactory.h"
#include "actions/SystemClickAction.h"
#include "actions/TypedTextAction.h"
#include "input/KeystrokeSystemEvent.h"
#include "model/testing/RecordingLogTesting.h"
#include "platform/sim/SimDesktop.h"
#include "store/testing/StoreTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using K = KeyboardKey;
using M = Modifier;

struct Analytics final : platform::Analytics {
    std::vector<std::pair<std::string, platform::PropertyMap>> events;
    void initialize(std::string, std::string) override {}
    void enableAutomaticSessionEvents() override {}
    void logEvent(std::string name, std::optional<platform::PropertyMap> properties) override {
        events.emplace_back(std::move(name), properties.value_or(platform::PropertyMap{}));
    }
    void identify(platform::PropertyMap) override {}
};

struct MacroDetailHeaderTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::StoreHarness harness;
    std::unique_ptr<Store> store = harness.makeStore();
    testing::RecordingLog log;
    SystemEventListener listener{desk.eventTaps(), desk.accessibility(), desk.loop(), log,
                                 [](const platform::RawEvent&) { return std::shared_ptr<SystemEvent>(); }};
    ActionStepFactory steps;
    Analytics analytics;
    std::shared_ptr<platform::Window> window = desk.windows().create({});
    bool hasWindow = true;
    std::vector<std::string> calls;
    std::vector<KeyboardShortcutAction> sent;
    Subscription listening = harness.commands.subscribe([this](const KeyboardShortcutAction& c) { sent.push_back(c); });
    std::shared_ptr<Macro> macro = store->macros->front();
    int redraws = 0;

    MacroDetailHeader::Inputs inputs(bool running = false, bool option = false) {
        MacroDetailHeader::Inputs made;
        made.macro = macro;
        made.isRunning = running;
        made.isOptionHeldDown = option;
        made.onStartRecording = [this] { calls.push_back("record"); };
        made.onRun = [this] { calls.push_back("run"); };
        made.onRepeat = [this] { calls.push_back("repeat"); };
        made.onAbort = [this] { calls.push_back("abort"); };
        return made;
    }
    MacroDetailHeader header{{*store, harness.commands, harness.loop, listener, desk.keyboardLayout(), desk.alerts(),
                              desk.fonts(), desk.defaults(), steps,
                              [this] { return hasWindow ? window : nullptr; }, &analytics, &desk.menus(), nullptr,
                              [] { return false; }},
                             inputs(), [this] { ++redraws; }};

    void settle() {
        desk.loop().runUntilIdle();
        harness.loop.runUntilIdle();
    }
};

TEST_F(MacroDetailHeaderTest, CommittingAnEmptyNameMakesItUntitledUndoably) {
    macro->name.silentSet("Old");
    // The name field is the shared one-line field, which acts through its view once shown.
    platform::ViewHost host(desk.loop(), [this] { return header.render(); });
    host.renderNow();
    const auto field = [&] { return host.find("macroName"); };
    ASSERT_TRUE(field());
    platform::callHandler(field()->on.change, std::string("Ol"));
    platform::callHandler(field()->on.change, std::string(""));
    platform::callHandler(field()->on.submit);
    settle();
    EXPECT_EQ(macro->name.get(), "Untitled");
    EXPECT_EQ(harness.undo.undoActionName(), "Change Macro Name");
    // The edits and the commit coalesce into one undo step.
    harness.undo.undo();
    EXPECT_EQ(macro->name.get(), "Old");

    macro->name.silentSet("Kept");
    header.commitName();
    EXPECT_EQ(macro->name.get(), "Kept");
}

TEST_F(MacroDetailHeaderTest, NameFieldWidthFollowsTheNameUpToTheLimit) {
    macro->name.silentSet("");
    const double empty = header.nameFieldMaxWidth();
    EXPECT_DOUBLE_EQ(empty, desk.fonts().textWidth("Helvetica Neue Medium", 18, "name") + 20);
    macro->name.silentSet(std::string(200, 'W'));
    EXPECT_DOUBLE_EQ(header.nameFieldMaxWidth(), 300);
}

TEST_F(MacroDetailHeaderTest, HotkeyWithoutModifiersAsksFirst) {
    const Keystroke old{K::k, {M::command}};
    const Keystroke plain{K::a, {}};
    macro->keyboardShortcut.silentSet(old);

    // Confirm sets it.
    header.handleHotkeyChange(plain);
    ASSERT_TRUE(desk.alerts().openSheet());
    const auto& spec = desk.alerts().openSheet()->spec;
    EXPECT_EQ(spec.messageText, "Careful, this hotkey has no modifiers");
    EXPECT_EQ(spec.informativeText, "Without a modifier, you won't be able to use the \"A\" key as you normally would.");
    EXPECT_EQ(spec.buttons, (std::vector<std::string>{"Confirm", "Cancel"}));
    EXPECT_EQ(spec.checkboxTitle, "Don't show this message again");
    EXPECT_EQ(macro->keyboardShortcut.get(), old);
    desk.alerts().press("Confirm");
    settle();
    EXPECT_EQ(macro->keyboardShortcut.get(), plain);

    // Cancel keeps the old one and brings the recording pill back; a ticked box suppresses later alerts.
    macro->keyboardShortcut.silentSet(old);
    header.handleHotkeyChange(plain);
    desk.alerts().press("Cancel", platform::CheckState::on);
    settle();
    EXPECT_EQ(macro->keyboardShortcut.get(), old);
    EXPECT_TRUE(header.isEditingHotkey());
    const auto tree = header.render();
    ASSERT_TRUE(platform::findNode(tree, "hotkeyPill"));
    EXPECT_FALSE(platform::findNode(tree, "hotkeyDisplay"));

    const auto before = desk.alerts().shown().size();
    header.handleHotkeyChange(plain);
    EXPECT_EQ(desk.alerts().shown().size(), before);
    EXPECT_EQ(macro->keyboardShortcut.get(), plain);
}

TEST_F(MacroDetailHeaderTest, HotkeysSetAtOnceWithModifiersOrWithoutAWindowAndClearUndoably) {
    hasWindow = false;
    header.handleHotkeyChange(Keystroke{K::a, {}});
    EXPECT_EQ(macro->keyboardShortcut.get(), (Keystroke{K::a, {}}));
    hasWindow = true;
    header.handleHotkeyChange(Keystroke{K::j, {M::control, M::alt}});
    EXPECT_TRUE(desk.alerts().shown().empty());
    EXPECT_EQ(macro->keyboardShortcut.get(), (Keystroke{K::j, {M::control, M::alt}}));

    header.handleHotkeyChange(std::nullopt);
    EXPECT_EQ(macro->keyboardShortcut.get(), std::nullopt);
    EXPECT_EQ(harness.undo.undoActionName(), "Change Hotkey");
    const auto tree = header.render();
    EXPECT_EQ(platform::findNode(tree, "hotkeyPill")->attrs.text, "Set Hotkey");
}

TEST_F(MacroDetailHeaderTest, PillCaptureSetsTheHotkeyAndEndsEditing) {
    header.startEditingHotkey();
    auto tree = header.render();
    ASSERT_TRUE(platform::findNode(tree, "hotkeyPill"));
    platform::callHandler(platform::findNode(tree, "hotkeyPill")->on.appear);
    ASSERT_TRUE(header.pill() && header.pill()->isEditing());
    listener.handleEvent(std::make_shared<ModifiersChangedSystemEvent>(platform::EventType::flagsChanged, SystemTime{},
                                                                       AccessibilityDataType{}, ModifierSet{M::control, M::alt}));
    listener.handleEvent(std::make_shared<KeystrokeSystemEvent>(platform::EventType::keyDown, SystemTime{},
                                                                AccessibilityDataType{}, K::k));
    EXPECT_EQ(macro->keyboardShortcut.get(), (Keystroke{K::k, {M::control, M::alt}}));
    EXPECT_FALSE(header.isEditingHotkey());
    tree = header.render();
    EXPECT_EQ(platform::findNode(tree, "hotkeyButton")->attrs.text, "⌃⌥K");
    EXPECT_FALSE(header.pill());

    // A run that starts ends a capture under way without a change.
    header.startEditingHotkey();
    tree = header.render();
    platform::callHandler(platform::findNode(tree, "hotkeyPill")->on.appear);
    ASSERT_TRUE(listener.hasExclusiveCallback());
    header.update(inputs(true));
    EXPECT_FALSE(listener.hasExclusiveCallback());
    EXPECT_EQ(macro->keyboardShortcut.get(), (Keystroke{K::k, {M::control, M::alt}}));
}

TEST_F(MacroDetailHeaderTest, WarningSignsConflictFirstThenStolenCharacter) {
    // Shift and 1 types "!": the typing sign names it.
    macro->keyboardShortcut.silentSet(Keystroke{K::one, {M::shift}});
    auto tree = header.render();
    ASSERT_TRUE(platform::findNode(tree, "hotkeyTypingSign"));
    EXPECT_NE(platform::findNode(tree, "hotkeyTypingSign")->attrs.tooltip.find("\"!\""), std::string::npos);
    platform::callHandler(platform::findNode(tree, "hotkeyTypingSign")->on.tap);
    ASSERT_TRUE(desk.alerts().openSheet());
    EXPECT_EQ(desk.alerts().openSheet()->spec.informativeText, "This hotkey won't let you type \"!\"");
    EXPECT_EQ(desk.alerts().openSheet()->spec.buttons, std::vector<std::string>{"OK"});
    desk.alerts().press("OK");

    for (const auto& quiet : {Keystroke{K::space, {M::shift}}, Keystroke{K::one, {M::shift, M::command}}}) {
        macro->keyboardShortcut.silentSet(quiet);
        tree = header.render();
        EXPECT_FALSE(platform::findNode(tree, "hotkeyTypingSign"));
        EXPECT_FALSE(platform::findNode(tree, "hotkeyConflictSign"));
    }

    // The same Shift-only hotkey on an earlier macro: only the conflict sign, and the hotkey dimmed.
    store->addMacro("Earlier");
    auto earlier = store->macros->back();
    store->macros.modify([&](auto& list) { std::rotate(list.begin(), list.end() - 1, list.end()); });
    earlier->keyboardShortcut.silentSet(Keystroke{K::one, {M::shift}});
    macro->keyboardShortcut.silentSet(Keystroke{K::one, {M::shift}});
    tree = header.render();
    ASSERT_TRUE(platform::findNode(tree, "hotkeyConflictSign"));
    EXPECT_FALSE(platform::findNode(tree, "hotkeyTypingSign"));
    EXPECT_EQ(platform::findNode(tree, "hotkeyButton")->attrs.foreground, "tertiaryText");
    platform::callHandler(platform::findNode(tree, "hotkeyConflictSign")->on.tap);
    EXPECT_EQ(desk.alerts().openSheet()->spec.messageText, "This hotkey is already in use");
    desk.alerts().press("OK");

    // Resolved before the click: nothing is shown.
    earlier->keyboardShortcut.silentSet(std::nullopt);
    const auto before = desk.alerts().shown().size();
    header.showHotkeyConflictAlert();
    EXPECT_EQ(desk.alerts().shown().size(), before);
}

TEST_F(MacroDetailHeaderTest, RunButtonStateTable) {
    struct Case {
        bool running, option;
        std::string image, call;
    };
    const std::vector<Case> cases{
        {false, false, "Run", "run"},
        {false, true, "repeat-run", "repeat"},
        {true, false, "Stop", "abort"},
        {true, true, "Stop", "abort"},
    };
    for (const auto& c : cases) {
        calls.clear();
        header.update(inputs(c.running, c.option));
        const auto tree = header.render();
        EXPECT_EQ(platform::findNode(tree, "runButtonImage")->attrs.image, c.image);
        platform::callHandler(platform::findNode(tree, "runButton")->on.tap);
        EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.image;
    }
    // An empty macro: Record red, Run drawn in the light border colour and still enabled.
    header.update(inputs());
    const auto tree = header.render();
    EXPECT_EQ(platform::findNode(tree, "recordButtonImage")->attrs.foreground, "red");
    EXPECT_EQ(platform::findNode(tree, "runButtonImage")->attrs.foreground, "lightBorder");
    EXPECT_TRUE(platform::findNode(tree, "runButton")->attrs.enabled);
}

TEST_F(MacroDetailHeaderTest, HoverLeavingRecordDoesNotUndoRun) {
    header.setHover(MacroDetailHeader::HoverTarget::record, true);
    header.setHover(MacroDetailHeader::HoverTarget::run, true);
    header.setHover(MacroDetailHeader::HoverTarget::record, false);
    EXPECT_EQ(header.hoverTarget(), MacroDetailHeader::HoverTarget::run);
    header.setHover(MacroDetailHeader::HoverTarget::run, false);
    EXPECT_EQ(header.hoverTarget(), std::nullopt);

    // Pressed, Record gives way to the recording bar under the pointer: it comes back unhovered.
    header.setHover(MacroDetailHeader::HoverTarget::record, true);
    header.startRecordingFromButton();
    EXPECT_EQ(header.hoverTarget(), std::nullopt);
    EXPECT_EQ(platform::findNode(header.render(), "recordButtonText")->attrs.foreground, "secondaryText");
}

TEST_F(MacroDetailHeaderTest, RecordButtonLogsWhetherItIsARerecord) {
    header.startRecordingFromButton();
    macro->addAction(steps, NewActionType::typedText);
    header.startRecordingFromButton();
    ASSERT_EQ(analytics.events.size(), 2u);
    EXPECT_EQ(analytics.events[0].first, "startRecording");
    EXPECT_EQ(analytics.events[0].second.at("isRerecord"), platform::PropertyValue(false));
    EXPECT_EQ(analytics.events[1].second.at("isRerecord"), platform::PropertyValue(true));
    EXPECT_EQ(analytics.events[1].second.at("source"), platform::PropertyValue("macro detail header view button"));
    EXPECT_EQ(calls, (std::vector<std::string>{"record", "record"}));
}

TEST_F(MacroDetailHeaderTest, MoreMenuWiring) {
    // No coordinate click at the top level: no resize handler.
    EXPECT_FALSE(header.moreButton().onChangeShouldResizeWindows);
    auto click = macro->addAction(steps, NewActionType::click);
    ASSERT_TRUE(click);
    EXPECT_EQ(sent.size(), 0u);
    dynamic_cast<SystemClickAction&>(*click).replaceClickTargetStrategy(ClickTargetStrategy::windowRelative());
    auto more = header.moreButton();
    // The menu opens under the button of the main window.
    EXPECT_EQ(more.view, (platform::ViewRef{window->windowNumber(), "moreButton"}));
    ASSERT_TRUE(more.onChangeShouldResizeWindows);
    more.onChangeShouldResizeWindows(true);
    EXPECT_TRUE(macro->shouldResizeWindowsBeforeActions.get());

    more.onRepeatMacro();
    more.onExportMacro();
    more.onCopyMacroURL();
    more.onDuplicateMacro();
    more.onDelete();
    const auto id = macro->id();
    EXPECT_EQ(sent, (std::vector<KeyboardShortcutAction>{command::ShowRepeatMacroPrompt{id}, command::ExportMacros{{id}},
                                                         command::CopyMacroURI{id}, command::DuplicateMacro{id},
                                                         command::Delete{}}));

    // A click step starts the element-click recorder for it; another kind opens in the editor a turn later.
    sent.clear();
    more.onAddAction(NewActionType::click);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], KeyboardShortcutAction(command::StartElementClickRecorder{macro->actions->back()->id()}));
    std::vector<Uuid> edited;
    auto editing = store->editActionSubject.subscribe([&](const Uuid& step) { edited.push_back(step); });
    more.onAddAction(NewActionType::manualWait);
    EXPECT_TRUE(edited.empty());
    settle();
    EXPECT_EQ(edited, std::vector<Uuid>{macro->actions->back()->id()});
}

TEST_F(MacroDetailHeaderTest, ScopePickerFollowsTheHotkeyAndWritesTheChosenScope) {
    std::optional<platform::Menu> shownMenu;
    AppScopePickerServices pickerServices{desk.panels(), desk.workspace(), [this] { return window; },
                                          [](const std::string&) {},
                                          [&](const platform::Menu& menu) { shownMenu = menu; }};
    MacroDetailHeader withPicker{{*store, harness.commands, harness.loop, listener, desk.keyboardLayout(), desk.alerts(),
                                  desk.fonts(), desk.defaults(), steps, [this] { return window; }, &analytics,
                                  &desk.menus(), nullptr, [] { return false; }, nullptr, nullptr, &pickerServices},
                                 inputs(), [this] { ++redraws; }};
    const AccessibilityApp notes{"Notes", "com.apple.Notes"};
    macro->actions = {std::make_shared<TypedTextAction>(std::vector<std::string>{"a"}, 0, notes, std::nullopt)};
    // No hotkey: the pill, and no picker.
    EXPECT_FALSE(platform::findNode(withPicker.render(), "appScopePicker"));

    macro->keyboardShortcut.silentSet(Keystroke{K::k, {M::command}});
    auto tree = withPicker.render();
    const auto* picker = platform::findNode(tree, "appScopePicker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->attrs.text, "anywhere");
    EXPECT_FALSE(platform::findNode(tree, "hotkeyScope"));
    platform::callHandler(picker->on.tap);
    ASSERT_TRUE(shownMenu);
    // The suggestion is the application of the macro's first step.
    const auto* suggested = platform::findItem(shownMenu->items, "app");
    ASSERT_TRUE(suggested);
    const int before = redraws;
    suggested->onSelect(*suggested);
    EXPECT_EQ(macro->keyboardShortcutScope.get(), AppScope::app(notes));
    EXPECT_GT(redraws, before);
    EXPECT_EQ(platform::findNode(withPicker.render(), "appScopePicker")->attrs.text, "in Notes");
}

TEST_F(MacroDetailHeaderTest, TheHotkeyRowHasOneHeightWithAndWithoutAHotkey) {
    const auto hotkeyRowHeight = [&] {
        const auto tree = header.render();
        const auto* column = platform::findNode(tree, "headerTitle");
        return column && column->children.size() == 2 ? column->children[1].attrs.frame.height : std::nullopt;
    };
    EXPECT_EQ(hotkeyRowHeight(), 21);
    macro->keyboardShortcut.set(Keystroke{KeyboardKey::j, {Modifier::command}});
    EXPECT_EQ(hotkeyRowHeight(), 21);
}

TEST_F(MacroDetailHeaderTest, DrivenThroughItsViews) {
    std::unique_ptr<platform::ViewHost> host;
    MacroDetailHeader shown{{*store, harness.commands, harness.loop, listener, desk.keyboardLayout(), desk.alerts(),
                             desk.fonts(), desk.defaults(), steps, [this] { return window; }, &analytics, &desk.menus(),
                             nullptr, [] { return false; }},
                            inputs(), [&] { host->setNeedsRender(); }};
    host = std::make_unique<platform::ViewHost>(desk.loop(), [&] { return shown.render(); });
    host->observe(*macro);
    auto& ui = desk.ui();

    macro->name.set("");
    desk.loop().runUntilIdle();
    ASSERT_TRUE(ui.type(ui.find(*host, "macroName"), "Mail"));
    ASSERT_TRUE(ui.press(ui.find(*host, "macroName"), platform::FieldKey::returnKey));
    EXPECT_EQ(macro->name.get(), "Mail");

    ASSERT_TRUE(ui.tap(ui.find(*host, "runButton")));
    EXPECT_EQ(calls, std::vector<std::string>{"run"});

    // The pill on screen: clicking starts a capture, ⌘J sets the hotkey, the display replaces the pill.
    ASSERT_TRUE(ui.tap(ui.find(*host, "hotkeyPill")));
    desk.loop().runUntilIdle();
    EXPECT_EQ(ui.find(*host, "hotkeyPill").node()->attrs.text, "Type Hotkey...");
    listener.handleEvent(std::make_shared<ModifiersChangedSystemEvent>(platform::EventType::flagsChanged, SystemTime{},
                                                                       AccessibilityDataType{}, ModifierSet{M::command}));
    listener.handleEvent(std::make_shared<KeystrokeSystemEvent>(platform::EventType::keyDown, SystemTime{},
                                                                AccessibilityDataType{}, K::j));
    desk.loop().runUntilIdle();
    ASSERT_TRUE(ui.find(*host, "hotkeyButton"));
    EXPECT_EQ(ui.find(*host, "hotkeyButton").node()->attrs.text, "⌘J");

    // "Clear hotkey" from the hotkey's context menu brings the empty pill back.
    desk.menus().willChoose("Clear hotkey");
    ASSERT_TRUE(ui.rightClick(ui.find(*host, "hotkeyButton")));
    desk.loop().runUntilIdle();
    EXPECT_EQ(macro->keyboardShortcut.get(), std::nullopt);
    EXPECT_EQ(ui.find(*host, "hotkeyPill").node()->attrs.text, "Set Hotkey");
}

TEST_F(MacroDetailHeaderTest, FocusRequestRaisesTheFieldsFlagAgain) {
    Subject<void> editHotkey, changeName;
    {
        MacroDetailHeader shown{{*store, harness.commands, harness.loop, listener, desk.keyboardLayout(), desk.alerts(),
                                 desk.fonts(), desk.defaults(), steps, {}, nullptr, nullptr, nullptr, {}, &editHotkey,
                                 &changeName},
                                inputs(), {}};
        editHotkey.send();
        changeName.send();
        EXPECT_TRUE(shown.isEditingHotkey());
        EXPECT_TRUE(shown.textFieldShouldFocus());
    }
    // No header on screen: the signals are lost.
    editHotkey.send();
    changeName.send();

    header.focusNameField();
    EXPECT_TRUE(header.textFieldShouldFocus());
    EXPECT_TRUE(platform::findNode(header.render(), "macroName")->attrs.focused);
    header.focusNameField();
    EXPECT_TRUE(header.textFieldShouldFocus());
}

} // namespace
} // namespace quillory
