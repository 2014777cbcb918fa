#include "app/StatusMenu.h"

#include "app/testing/AppDelegateTesting.h"
#include "model/Macro.h"
#include "platform/KeyNames.h"
#include "platform/KeyboardLayout.h"
#include "store/Store.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillory {
namespace {

using testing::DelegateOnSimulatedDesktop;
namespace item = statusMenuItem;

constexpr std::uint64_t commandFlag = platform::commandModifierFlag, altFlag = 0x80000,
                        shiftFlag = platform::shiftModifierFlag;

TEST(StatusMenuKeyEquivalents, everyKeyGoesThroughOneTableOfKeyEquivalentCharacters) {
    const auto fn = [](char32_t c) { return platform::functionKeyCharacter(c); };
    struct Case {
        KeyboardKey key;
        std::string expected;
    };
    const Case cases[] = {
        {KeyboardKey::f5, fn(platform::f1FunctionKey + 4)},
        {KeyboardKey::f20, fn(platform::f1FunctionKey + 19)},
        {KeyboardKey::leftArrow, fn(platform::leftArrowFunctionKey)},
        {KeyboardKey::space, " "},
        {KeyboardKey::returnKey, "\n"},
        {KeyboardKey::tab, "\t"},
        {KeyboardKey::escape, "\x1b"},
        {KeyboardKey::deleteKey, "\x08"},
        {KeyboardKey::forwardDelete, "\x7f"},
        {KeyboardKey::a, "a"},
        {KeyboardKey::comma, ","},
        {KeyboardKey::keypad5, "5"},
        {KeyboardKey::section, "§"},
        // Keys that type no character and have no function-key character get no key equivalent.
        {KeyboardKey::home, ""},
        {KeyboardKey::keypadEnter, ""},
        {KeyboardKey::help, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menuKeyEquivalent({c.key, {Modifier::command}}),
                  (MenuKeyEquivalent{c.expected, commandFlag}))
            << rawValue(c.key);
    EXPECT_EQ(menuKeyEquivalent({KeyboardKey::f5, {Modifier::alt, Modifier::command}}).modifierMask, altFlag | commandFlag);
    // The system's F5 function-key character, as the tray's accelerators read it.
    EXPECT_EQ(menuKeyEquivalent({KeyboardKey::f5, {}}).key, "\uF708");
}

struct StatusMenu : ::testing::Test, DelegateOnSimulatedDesktop {
    StatusMenu() { setDefault("hasBeenLaunchedBefore-2", true); }
    const platform::MenuItem& trayItem(std::string_view id) {
        return *platform::findItem(desk.menus().statusItem()->menu().items, id);
    }
    void choose(std::string_view id) {
        ASSERT_TRUE(desk.menus().chooseStatusMenuItem(id)) << id;
        desk.loop().runUntilIdle();
    }
    std::shared_ptr<Macro> selected() { return app->store().selectedMacro(); }
    void setHotkeys(GlobalKeyboardShortcuts table) { app->settings.setGlobalKeyboardShortcuts(table); }
};

TEST_F(StatusMenu, theHotkeyItemsShowTheGlobalHotkeysAndTheF5KeyAsItsFunctionKeyCharacter) {
    makeDelegate();
    setHotkeys({{command::ActivateQuickLauncher{}, {KeyboardKey::f5, {Modifier::alt, Modifier::command}}},
                {command::StartRecordingToScratch{}, {KeyboardKey::space, {Modifier::control}}},
                {command::RunLastRecordedMacro{}, {KeyboardKey::returnKey, {Modifier::command}}}});
    delegate->applicationDidFinishLaunching();
    desk.loop().runUntilIdle();

    const auto& launcher = trayItem(item::openQuickLauncher);
    EXPECT_EQ(launcher.key, platform::functionKeyCharacter(platform::f1FunctionKey + 4));
    EXPECT_EQ(launcher.modifierMask, altFlag | commandFlag);
    EXPECT_EQ(trayItem(item::recordNewMacro).key, " ");
    EXPECT_EQ(trayItem(item::runLastRecordedMacro).key, "\n");
    // Without a last recorded macro the run-last item is disabled; the repeat item, with no entry, is untouched.
    EXPECT_FALSE(trayItem(item::runLastRecordedMacro).enabled);
    EXPECT_EQ(trayItem(item::repeatLastRecordedMacro).key, "");
}

TEST_F(StatusMenu, aStoreChangeRefreshesTheHotkeyItemsOneSecondLaterAndAClearedHotkeyClearsItsShortcut) {
    launch();
    ASSERT_FALSE(trayItem(item::runLastRecordedMacro).enabled);
    const auto defaultRepeatKey = trayItem(item::repeatLastRecordedMacro).key;
    ASSERT_FALSE(defaultRepeatKey.empty());
    // The run-last hotkey is cleared and the quick launcher's moved before the store changes.
    setHotkeys({{command::ActivateQuickLauncher{}, {KeyboardKey::k, {Modifier::command, Modifier::shift}}},
                {command::RepeatLastRecordedMacro{}, {KeyboardKey::returnKey, {Modifier::alt}}}});
    ASSERT_FALSE(trayItem(item::runLastRecordedMacro).key.empty());
    const auto launcherKeyBefore = trayItem(item::openQuickLauncher).key;

    app->store().addMacro("Recorded");
    app->store().lastRecordedMacroID = app->store().macros.get().back()->id();
    desk.loop().advance(std::chrono::milliseconds(999));
    EXPECT_EQ(trayItem(item::openQuickLauncher).key, launcherKeyBefore);
    EXPECT_FALSE(trayItem(item::repeatLastRecordedMacro).enabled);
    desk.loop().advance(std::chrono::milliseconds(1));

    EXPECT_EQ(trayItem(item::openQuickLauncher).key, "k");
    EXPECT_EQ(trayItem(item::openQuickLauncher).modifierMask, commandFlag | shiftFlag);
    EXPECT_TRUE(trayItem(item::repeatLastRecordedMacro).enabled);
    EXPECT_EQ(trayItem(item::repeatLastRecordedMacro).key, "\n");
    // No hotkey any more: no shortcut on the item, which still runs the last recorded macro.
    EXPECT_EQ(trayItem(item::runLastRecordedMacro).key, "");
    EXPECT_EQ(trayItem(item::runLastRecordedMacro).modifierMask, 0u);
    EXPECT_TRUE(trayItem(item::runLastRecordedMacro).enabled);
}

TEST_F(StatusMenu, noTwoItemsShareAChordWithTheDefaultHotkeys) {
    launch();
    std::vector<std::pair<std::string, std::string>> seen;
    const auto walk = [&](const auto& self, const std::vector<platform::MenuItem>& items) -> void {
        for (const auto& entry : items) {
            if (!entry.key.empty()) {
                const auto chord = entry.key + "+" + std::to_string(entry.modifierMask);
                for (const auto& [other, otherChord] : seen)
                    EXPECT_NE(chord, otherChord) << entry.title << " and " << other;
                seen.emplace_back(entry.title, chord);
            }
            self(self, entry.submenu);
        }
    };
    walk(walk, desk.menus().statusItem()->menu().items);
    EXPECT_GT(seen.size(), 5u);
}

TEST_F(StatusMenu, theMainMenuIsTheStatusMenuAndFollowsItsHotkeyItems) {
    launch();
    ASSERT_TRUE(desk.menus().mainMenu().has_value()) << "no main menu: its key equivalents would do nothing";
    const auto mainItem = [&](std::string_view id) {
        return *platform::findItem(desk.menus().mainMenu()->items, id);
    };
    EXPECT_EQ(mainItem(item::filterMacros).key, "f");
    EXPECT_EQ(mainItem(item::filterMacros).modifierMask, commandFlag);
    commands.clear();
    ASSERT_TRUE(desk.menus().chooseMainMenuItem("Edit Macro/Find Macro…"));
    desk.loop().runUntilIdle();
    ASSERT_FALSE(commands.empty());
    EXPECT_TRUE(commands.front() == KeyboardShortcutAction(command::ShowFilterMacrosField{}));

    setHotkeys({{command::ActivateQuickLauncher{}, {KeyboardKey::k, {Modifier::command, Modifier::shift}}}});
    app->store().addMacro("Changed");
    desk.loop().advance(std::chrono::seconds(1));
    EXPECT_EQ(mainItem(item::openQuickLauncher).key, "k");
    EXPECT_EQ(mainItem(item::openQuickLauncher).modifierMask, commandFlag | shiftFlag);
}

TEST_F(StatusMenu, eachHandlerSendsItsOneCommand) {
    launch();
    app->store().addMacro("First");
    app->store().addMacro("Second");
    desk.loop().runUntilIdle();
    // Read when the item is chosen: earlier commands change the selection.
    const auto id = [&] { return selected()->id(); };
    struct Case {
        std::string_view item;
        std::function<KeyboardShortcutAction()> expected;
    };
    const auto plain = [](KeyboardShortcutAction command) { return [command] { return command; }; };
    const Case cases[] = {
        {item::newMacro, plain(command::CreateNew{})},
        {item::runMacro, plain(command::Run{})},
        {item::repeatMacro, [&] { return KeyboardShortcutAction(command::ShowRepeatMacroPrompt{id()}); }},
        {item::openQuickLauncher, plain(command::ActivateQuickLauncher{})},
        {item::filterMacros, plain(command::ShowFilterMacrosField{})},
        {item::startRecording, plain(command::StartRecording{})},
        {item::recordNewMacro, plain(command::StartRecordingToScratch{})},
        {item::copyMacroURI, [&] { return KeyboardShortcutAction(command::CopyMacroURI{id()}); }},
        {item::duplicateMacro, [&] { return KeyboardShortcutAction(command::DuplicateMacro{id()}); }},
        {item::exportMacro, [&] { return KeyboardShortcutAction(command::ExportMacros{{id()}}); }},
        {item::exportAllMacros,
         [&] {
             std::vector<Uuid> all;
             for (const auto& macro : app->store().macros.get()) all.push_back(macro->id());
             return KeyboardShortcutAction(command::ExportMacros{all});
         }},
        {item::moveMacroUp, plain(command::MoveMacroUp{})},
        {item::moveMacroDown, plain(command::MoveMacroDown{})},
        {item::selectNextMacro, plain(command::SelectNextMacro{})},
        {item::selectPreviousMacro, plain(command::SelectPreviousMacro{})},
        {item::deleteMacro, plain(command::Delete{})},
    };
    for (const auto& c : cases) {
        commands.clear();
        const auto expected = c.expected();
        choose(c.item);
        // Only the handler's command counts; what the command handler does with it may send more later.
        ASSERT_FALSE(commands.empty()) << c.item;
        EXPECT_EQ(commands.front().name(), expected.name()) << c.item;
        EXPECT_TRUE(commands.front() == expected) << c.item;
        EXPECT_EQ(std::ranges::count(commands, expected), 1) << c.item;
    }
}

TEST_F(StatusMenu, theLastRecordedItemsSendTheirCommandsOnceTheyAreEnabled) {
    launch();
    app->store().addMacro("Recorded");
    app->store().lastRecordedMacroID = app->store().macros.get().back()->id();
    desk.loop().advance(std::chrono::seconds(1));
    for (auto [id, expected] : {std::pair{item::runLastRecordedMacro, KeyboardShortcutAction(command::RunLastRecordedMacro{})},
                                std::pair{item::repeatLastRecordedMacro, KeyboardShortcutAction(command::RepeatLastRecordedMacro{})}}) {
        commands.clear();
        choose(id);
        ASSERT_FALSE(commands.empty()) << id;
        EXPECT_EQ(commands.front(), expected) << id;
    }
}

TEST_F(StatusMenu, exportAllWithNoMacrosSendsAnEmptyList) {
    launch();
    // The store keeps one macro through every deletion; an empty list is a collection replaced by none.
    app->store().macros = std::vector<std::shared_ptr<Macro>>{};
    commands.clear();
    delegate->handleExportAllMacros();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], KeyboardShortcutAction(command::ExportMacros{{}}));
}

TEST_F(StatusMenu, theRecordItemsLogTheirEventsBeforeTheirCommandOnlyWithConsent) {
    setDefault("isUsageDataCollectionEnabled", true);
    launch();
    app->store().addMacro("Empty");
    desk.loop().runUntilIdle();
    choose(item::startRecording);
    delegate->handleAddWaitAction();
    choose(item::startRecording);
    choose(item::recordNewMacro);
    EXPECT_FALSE(desk.menus().chooseStatusMenuItem(item::runLastRecordedMacro));  // disabled until a recording
    using Events = std::vector<std::pair<std::string, platform::PropertyMap>>;
    EXPECT_EQ(analytics.events,
              (Events{{"startRecording", {{"source", "local keyboard shortcut"}, {"isRerecord", false}}},
                      {"startRecording", {{"source", "local keyboard shortcut"}, {"isRerecord", true}}},
                      {"startRecordingToScratch", {{"source", "menu item"}}}}));

    setDefault("isUsageDataCollectionEnabled", false);
    choose(item::startRecording);
    EXPECT_EQ(analytics.events.size(), 3u);
}

TEST_F(StatusMenu, theSelectionItemsAreNotSentWhileTheUserEditsTextOutsideTheSearchField) {
    launch();
    auto window = mainWindow.window();
    int searchTag = 3;
    auto host = std::make_shared<platform::ViewHost>(desk.loop(), [&] {
        platform::ViewNode root;
        platform::ViewNode field;
        field.kind = platform::ViewKind::textField;
        field.id = "field";
        field.attrs.tag = searchTag;
        platform::ViewNode button;
        button.kind = platform::ViewKind::button;
        button.id = "button";
        root.children = {field, button};
        return root;
    });
    host->renderNow();
    window->setContent(host);
    const auto sent = [&](platform::Responder responder, int tag) {
        searchTag = tag;
        host->renderNow();
        window->makeFirstResponder(std::move(responder));
        commands.clear();
        delegate->handleSelectNextMacro();
        delegate->handleSelectPreviousMacro();
        return commands.size();
    };
    EXPECT_EQ(sent("field", 3), 2u);       // the search field
    EXPECT_EQ(sent("field", 1), 0u);       // the macro's name field
    EXPECT_EQ(sent("field", 2), 0u);       // a step's field
    EXPECT_EQ(sent("button", 1), 2u);      // no text being edited
    EXPECT_EQ(sent(std::nullopt, 1), 2u);  // no first responder
}

TEST_F(StatusMenu, addedStepsOpenInTheEditorAfterTheActionOnlyForKindsThatAreEditedAndAClickRecordsItsTarget) {
    launch();
    app->store().addMacro("Target");
    desk.loop().runUntilIdle();
    std::vector<Uuid> edited;
    auto editing = app->store().editActionSubject.subscribe([&](const Uuid& id) { edited.push_back(id); });
    const auto lastStepID = [&] { return selected()->actions.get().back()->id(); };

    delegate->handleAddTypeTextAction();
    EXPECT_TRUE(edited.empty());  // deferred until the menu action has returned
    desk.loop().runUntilIdle();
    EXPECT_EQ(edited, std::vector<Uuid>{lastStepID()});

    struct Case {
        std::string_view item;
        bool opensEditor;
    };
    const Case cases[] = {{item::addPasteText, true},   {item::addPressKey, true},     {item::addTypeDate, true},
                          {item::insertAppleScript, true}, {item::addWait, false},   {item::runAppleShortcut, false},
                          {item::addExecuteQuilloryMacro, false}, {item::addCyborgWait, false}};
    for (const auto& c : cases) {
        edited.clear();
        const auto before = selected()->actions.get().size();
        if (c.item == item::runAppleShortcut) delegate->handleInsertAppleShortcutAction();  // hidden on Linux
        else choose(c.item);
        desk.loop().runUntilIdle();
        EXPECT_EQ(selected()->actions.get().size(), before + 1) << c.item;
        EXPECT_EQ(edited.size(), c.opensEditor ? 1u : 0u) << c.item;
    }

    commands.clear();
    choose(item::addClickOnElement);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), KeyboardShortcutAction(command::StartElementClickRecorder{lastStepID()}));
}

TEST_F(StatusMenu, undoAndRedoFollowTheUndoManagerAndUndoClosesAnOpenCoalescedEditFirst) {
    launch();
    EXPECT_EQ(trayItem(item::undo).title, "Undo");
    EXPECT_FALSE(trayItem(item::undo).enabled);
    // Ctrl+Z and Ctrl+Shift+Z, as everywhere on the desktop.
    EXPECT_EQ(trayItem(item::undo).key, "z");
    EXPECT_EQ(trayItem(item::undo).modifierMask, platform::controlModifierFlag);
    EXPECT_EQ(trayItem(item::redo).key, "Z");
    EXPECT_EQ(trayItem(item::redo).modifierMask, platform::controlModifierFlag | platform::shiftModifierFlag);

    struct Named {
        std::string name = "a";
    };
    auto target = std::make_shared<Named>();
    auto& undo = app->undoManager;
    // A rename that registers its own reverse, as the model's setters do.
    std::function<void(Named&, std::string)> rename = [&](Named& t, std::string name) {
        undo.registerUndo(target, std::optional<std::string>("name"),
                          [&rename, previous = t.name](Named& n) { rename(n, previous); });
        undo.setActionName("Rename");
        t.name = std::move(name);
    };
    // Three keystrokes of one coalesced edit, in separate turns.
    for (const char* name : {"ab", "abc", "abcd"}) {
        rename(*target, name);
        desk.loop().runUntilIdle();
    }
    ASSERT_TRUE(undo.lastUndoCoalescingKey());
    EXPECT_EQ(trayItem(item::undo).title, "Undo Rename");
    EXPECT_TRUE(trayItem(item::undo).enabled);
    EXPECT_FALSE(trayItem(item::redo).enabled);

    choose(item::undo);
    EXPECT_EQ(target->name, "a");
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_FALSE(undo.lastUndoCoalescingKey());
    EXPECT_FALSE(trayItem(item::undo).enabled);
    EXPECT_TRUE(trayItem(item::redo).enabled);
    EXPECT_EQ(trayItem(item::redo).title, undo.redoMenuItemTitle());

    choose(item::redo);
    EXPECT_EQ(target->name, "abcd");
    EXPECT_TRUE(trayItem(item::undo).enabled);
}

TEST_F(StatusMenu, itemsThatOpenWindowsUseTheirHooksAndOpeningTheMenuClosesTheArrow) {
    launch();
    onboardingVisible = true;
    trace.clear();
    desk.menus().openStatusMenu();
    desk.loop().runUntilIdle();
    desk.menus().closeStatusMenu();
    desk.loop().runUntilIdle();
    choose(item::about);
    choose(item::openPreferences);
    choose(item::openShortcutsEditor);
    // Each choice opens the menu first.
    EXPECT_EQ(trace, (std::vector<std::string>{"arrow window closed", "arrow window closed", "about shown",
                                               "arrow window closed", "preferences shown", "arrow window closed",
                                               "onboarding closed", "arrow dismissed", "main window shown"}));
    choose(item::quit);
    EXPECT_EQ(desk.appHost().terminations(), 1);
    // The newsletter item is hidden and does nothing.
    EXPECT_TRUE(trayItem(item::signUpForNewsletter).hidden);
    EXPECT_FALSE(desk.menus().chooseStatusMenuItem(item::signUpForNewsletter));
}

TEST_F(StatusMenu, theHeaderSignalsReachTheirSubscribers) {
    launch();
    int hotkey = 0, name = 0;
    auto a = delegate->editHotkeySubject.subscribe([&] { ++hotkey; });
    auto b = delegate->changeNameSubject.subscribe([&] { ++name; });
    choose(item::editHotkey);
    choose(item::changeName);
    choose(item::changeName);
    EXPECT_EQ(hotkey, 1);
    EXPECT_EQ(name, 2);
}

} // namespace
} // namespace quillory
