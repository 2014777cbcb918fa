#include "ui/main/MacroListRow.h"

#include "input/testing/HotkeyTesting.h"
#include "platform/sim/SimMenus.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::hotkey;
using K = KeyboardKey;
using M = Modifier;
using TextRun = MacroListRow::Run;

struct MacroListRowTest : ::testing::Test {
    testing::HotkeyMacros make;
    Subject<KeyboardShortcutAction> commands;
    std::vector<KeyboardShortcutAction> sent;
    Subscription listening = commands.subscribe([this](const KeyboardShortcutAction& c) { sent.push_back(c); });
    sim::SimMenus menus{make.loop};
    int deletes = 0;

    MacroListRow row(std::shared_ptr<Macro> macro, std::string filter = {}, std::vector<std::shared_ptr<Macro>> all = {}) {
        MacroListRow made;
        made.macro = std::move(macro);
        made.filterText = std::move(filter);
        made.onDelete = [this] { ++deletes; };
        made.commands = &commands;
        made.storeMacros = std::make_shared<const std::vector<std::shared_ptr<Macro>>>(
            all.empty() ? std::vector<std::shared_ptr<Macro>>{made.macro} : std::move(all));
        made.menus = &menus;
        return made;
    }
};

std::vector<platform::TextHighlight> yellow(std::vector<std::pair<std::size_t, std::size_t>> ranges) {
    std::vector<platform::TextHighlight> out;
    for (auto [start, length] : ranges) out.push_back({start, length, "yellow", "", "filterResultUnderlineColor"});
    return out;
}

TEST_F(MacroListRowTest, HotkeyLineTexts) {
    struct Case {
        Keystroke key;
        std::string modifiers, keyText;
    };
    const std::vector<Case> cases{
        {hotkey(K::k, {M::command, M::shift, M::control}), "⌃⇧⌘", "K"},
        {hotkey(K::k, {M::alt, M::command}), "⌥⌘", "K"},
        {hotkey(K::k, {M::bothCommands}), "⌘⌘", "K"},
        {hotkey(K::k, {M::capsLock, M::command}), "Caps Lock⌘", "K"},
        {hotkey(K::f5, {M::fn}), "", "F5"},
        {hotkey(K::a, {M::fn}), "Fn", "A"},
        {hotkey(K::returnKey, {}), "", "Return"},
        {hotkey(K::pageUp, {M::shift}), "⇧", "Page Up"},
    };
    for (const auto& c : cases) {
        const auto shown = row(make.macro("m", c.key));
        std::string symbols;
        for (const auto& run : shown.modifiersText()) symbols += run.text;
        EXPECT_EQ(symbols, c.modifiers);
        EXPECT_EQ(shown.keyText().text, c.keyText);
    }
}

TEST_F(MacroListRowTest, RowWithoutHotkeyIsShortAndShowsOnlyTheName) {
    const auto plain = row(make.macro("Plain", std::nullopt, AppScope::website("github.com")));
    const auto tree = plain.render();
    EXPECT_EQ(tree.attrs.frame.height, 28);
    EXPECT_FALSE(platform::findNode(tree, "macroRowHotkey"));
    EXPECT_EQ(plain.scopeText(), std::nullopt);

    const auto scoped = row(make.macro("Scoped", hotkey(K::k, {M::command}), AppScope::app({"Safari", "com.apple.Safari"})));
    const auto scopedTree = scoped.render();
    EXPECT_EQ(scopedTree.attrs.frame.height, 48);
    EXPECT_EQ(platform::findNode(scopedTree, "macroRowScope")->attrs.text, " in Safari");
    EXPECT_EQ(platform::findNode(scopedTree, "macroRowKey")->attrs.frame.minWidth, 10);
    EXPECT_FALSE(platform::findNode(scopedTree, "macroRowConflict"));
    EXPECT_FALSE(platform::findNode(row(make.macro("G", hotkey(K::k, {M::command}))).render(), "macroRowScope"));
}

TEST_F(MacroListRowTest, SearchHighlightsMatchedRuns) {
    const auto macro = make.macro("Command Center", hotkey(K::returnKey, {M::command, M::capsLock, M::shift}),
                                  AppScope::app({"Commander", "x.commander"}));
    struct Case {
        std::string filter;
        std::vector<TextRun> modifiers;
        bool keyMatched;
        std::vector<platform::TextHighlight> name;
    };
    const std::vector<Case> cases{
        {"cmd", {{"⇧", false}, {"Caps Lock", false}, {"⌘", true}}, false, {}},
        // "com" names no modifier: only the name and the scope are highlighted.
        {"com", {{"⇧", false}, {"Caps Lock", false}, {"⌘", false}}, false, yellow({{0, 3}})},
        {"caps", {{"⇧", false}, {"Caps Lock", true}, {"⌘", false}}, false, {}},
        {"return", {{"⇧", false}, {"Caps Lock", false}, {"⌘", false}}, true, {}},
        {"CEN er", {{"⇧", false}, {"Caps Lock", false}, {"⌘", false}}, false, yellow({{8, 3}, {12, 2}})},
        // Matches never overlap: the earliest wins and the search goes on after it.
        {"comm mma", {{"⇧", false}, {"Caps Lock", false}, {"⌘", false}}, false, yellow({{0, 4}})},
    };
    for (const auto& c : cases) {
        const auto shown = row(macro, c.filter);
        EXPECT_EQ(shown.modifiersText(), c.modifiers) << c.filter;
        EXPECT_EQ(shown.keyText().matched, c.keyMatched) << c.filter;
        const auto tree = shown.render();
        EXPECT_EQ(platform::findNode(tree, "macroRowName")->attrs.highlights, c.name) << c.filter;
    }
    const auto tree = row(macro, "com").render();
    EXPECT_EQ(platform::findNode(tree, "macroRowScope")->attrs.highlights, yellow({{4, 3}}));
    EXPECT_TRUE(platform::findNode(tree, "macroRowModifiers")->attrs.highlights.empty());
    const auto cmdTree = row(macro, "cmd").render();
    // "⇧" and "Caps Lock" come first: the matched ⌘ run starts after their bytes.
    EXPECT_EQ(platform::findNode(cmdTree, "macroRowModifiers")->attrs.highlights,
              yellow({{std::string("⇧Caps Lock").size(), std::string("⌘").size()}}));
}

TEST_F(MacroListRowTest, ConflictSignComesAndGoesWithTheClash) {
    const auto first = make.macro("First", hotkey(K::k, {M::command}));
    const auto second = make.macro("Second", hotkey(K::k, {M::command}));
    auto tree = row(second, "", {first, second}).render();
    ASSERT_TRUE(platform::findNode(tree, "macroRowConflict"));
    EXPECT_EQ(platform::findNode(tree, "macroRowConflict")->attrs.text, "⚠️");
    EXPECT_FALSE(platform::findNode(tree, "macroRowConflict")->attrs.tooltip.empty());
    EXPECT_FALSE(platform::findNode(row(first, "", {first, second}).render(), "macroRowConflict"));
    first->keyboardShortcut.silentSet(std::nullopt);
    EXPECT_FALSE(platform::findNode(row(second, "", {first, second}).render(), "macroRowConflict"));
}

TEST_F(MacroListRowTest, ContextMenuSendsThisRowsCommandsAndDeletesThroughTheList) {
    const auto macro = make.macro("Row", std::nullopt);
    const auto shown = row(macro);
    const auto menu = shown.menuItems();
    ASSERT_EQ(menu.items.size(), 5u);
    EXPECT_EQ(menu.items[0].title, "Copy Macro URL");
    EXPECT_EQ(menu.items[1].title, "Duplicate");
    EXPECT_EQ(menu.items[2].title, "Export...");
    EXPECT_TRUE(menu.items[3].separator);
    EXPECT_EQ(menu.items[4].title, "Delete");

    const auto tree = shown.render();
    for (const auto* title : {"Copy Macro URL", "Duplicate", "Export...", "Delete"}) {
        menus.willChoose(title);
        platform::callHandler(tree.on.secondaryTap);
    }
    ASSERT_EQ(menus.shown().size(), 4u);
    EXPECT_TRUE(menus.shown()[0].context);
    const auto id = macro->id();
    EXPECT_EQ(sent, (std::vector<KeyboardShortcutAction>{command::CopyMacroURI{id}, command::DuplicateMacro{id},
                                                         command::ExportMacros{{id}}}));
    EXPECT_EQ(deletes, 1);
}

TEST_F(MacroListRowTest, SelectionChangesTheColours) {
    auto shown = row(make.macro("Row", hotkey(K::k, {M::command})));
    auto tree = shown.render();
    EXPECT_EQ(tree.attrs.background, "secondaryBackground");
    EXPECT_EQ(platform::findNode(tree, "macroRowName")->attrs.foreground, "primaryText");
    EXPECT_EQ(platform::findNode(tree, "macroRowKey")->attrs.foreground, "secondaryText");
    shown.isSelected = true;
    tree = shown.render();
    EXPECT_EQ(tree.attrs.background, "selectedBackground");
    EXPECT_EQ(platform::findNode(tree, "macroRowName")->attrs.foreground, "brightText");
    EXPECT_EQ(platform::findNode(tree, "macroRowKey")->attrs.foreground, "primaryText");
}

} // namespace
} // namespace quillory
