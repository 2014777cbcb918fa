#include "ui/main/MacroSearch.h"

#include "input/testing/HotkeyTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::hotkey;
using K = KeyboardKey;
using M = Modifier;

std::vector<std::string> names(const std::vector<std::shared_ptr<Macro>>& macros) {
    std::vector<std::string> out;
    for (const auto& macro : macros) out.push_back(macro->name.get());
    return out;
}

TEST(SearchWords, SplitAtSpacesOnlyLowerCasedKeepingRepeats) {
    EXPECT_EQ(searchWords("Copy  copy\tPASTE "), (std::vector<std::string>{"copy", "copy\tpaste"}));
    EXPECT_TRUE(searchWords("   ").empty());
    EXPECT_TRUE(searchWords("").empty());
    // A decomposed é equals the composed one.
    EXPECT_EQ(searchWords("Cafe\u0301"), searchWords("Caf\u00e9"));
}

TEST(ModifierSearchWords, BothCasesDoubleEveryWord) {
    EXPECT_EQ(modifierSearchWords(M::bothShifts),
              (std::vector<std::string>{"shift", "⇧", "shiftshift", "shift+shift", "⇧⇧", "⇧+⇧"}));
    EXPECT_EQ(modifierSearchWords(M::bothControls).size(), 12u);
    EXPECT_EQ(modifierSearchWords(M::bothAlts).size(), 12u);
    EXPECT_EQ(modifierSearchWords(M::bothCommands).size(), 9u);
    EXPECT_EQ(modifierSearchWords(M::capsLock).back(), "Caps Lock");
}

TEST(MacroSearch, WordsMatchNamesKeysModifiersAndScopes) {
    testing::HotkeyMacros make;
    const auto command = make.macro("One", hotkey(K::k, {M::command}));
    const auto bothCommands = make.macro("Two", hotkey(K::k, {M::bothCommands}));
    const auto caps = make.macro("Three", hotkey(K::j, {M::capsLock, M::shift}));
    const auto rest = make.macro("Four", hotkey(K::space, {M::alt, M::control, M::fn}));
    const auto pageUp = make.macro("Five", hotkey(K::pageUp, {M::command}));
    const auto app = make.macro("Six", hotkey(K::a, {M::command}), AppScope::app({"Google Chrome", "com.google.Chrome"}));
    const auto listedSite = make.macro("Seven", std::nullopt, AppScope::website("github.com"));
    const auto otherSite = make.macro("Eight", std::nullopt, AppScope::website("example.org"));
    const auto global = make.macro("Nine", std::nullopt);
    const std::vector<std::shared_ptr<Macro>> all{command, bothCommands, caps, rest, pageUp, app, listedSite, otherSite, global};

    struct Case {
        std::string text;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases{
        {"cmd", {"One", "Two", "Five", "Six"}},
        {"⌘", {"One", "Two", "Five", "Six"}},
        {"command", {"One", "Two", "Five", "Six"}},
        {"cmd+cmd", {"Two"}},
        {"cmdcmd", {"Two"}},
        {"⌘⌘", {"Two"}},
        // Modifier words are whole words; a listed site is searched by its display name, not its domain.
        {"com", {}},
        {"caps lock", {"Three"}},
        {"capslock", {"Three"}},
        {"caps", {"Three"}},
        {"⇧", {"Three"}},
        {"opt", {"Four"}},
        {"⌥", {"Four"}},
        {"^", {"Four"}},
        {"⌃", {"Four"}},
        {"function", {"Four"}},
        {"space", {"Four"}},
        // A key name with a space never equals one word.
        {"page", {}},
        {"chro", {"Six"}},
        {"gle", {"Six"}},
        {"hub", {"Seven"}},
        {"ample.o", {"Eight"}},
        {"nine", {"Nine"}},
        {"anywhere", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(filterMacros(all, c.text)), c.found) << c.text;
}

TEST(MacroSearch, EmptyOrBlankTextKeepsTheList) {
    testing::HotkeyMacros make;
    const std::vector<std::shared_ptr<Macro>> all{make.macro("b", std::nullopt), make.macro("a", std::nullopt)};
    EXPECT_EQ(names(filterMacros(all, "")), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(names(filterMacros(all, "   ")), (std::vector<std::string>{"b", "a"}));
}

TEST(MacroSearch, SortsByExactWordsThenCompleteHotkeyThenPrefixesThenListOrder) {
    testing::HotkeyMacros make;
    const std::vector<std::shared_ptr<Macro>> copies{make.macro("Open Copyedit", std::nullopt),
                                                     make.macro("Copy", std::nullopt),
                                                     make.macro("Paste and copy copy", std::nullopt)};
    EXPECT_EQ(names(filterMacros(copies, "copy")),
              (std::vector<std::string>{"Paste and copy copy", "Copy", "Open Copyedit"}));

    const auto plain = make.macro("Kill cmd window", std::nullopt);
    const auto withHotkey = make.macro("Kill cmd window", hotkey(K::k, {M::command}));
    const std::vector<std::shared_ptr<Macro>> kills{plain, withHotkey};
    const auto found = filterMacros(kills, "cmd k");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], withHotkey);
    EXPECT_EQ(searchSortKey(*withHotkey, searchWords("cmd k"), kills), (SearchSortKey{-1, 0, -2, 1}));
    EXPECT_EQ(searchSortKey(*plain, searchWords("cmd k"), kills), (SearchSortKey{-1, 1, -2, 0}));

    // Equal first three elements: the list order stands.
    const std::vector<std::shared_ptr<Macro>> ties{make.macro("Send mail", std::nullopt), make.macro("Send note", std::nullopt)};
    EXPECT_EQ(names(filterMacros(ties, "se")), (std::vector<std::string>{"Send mail", "Send note"}));
}

TEST(MacroSearch, SortKeyTable) {
    testing::HotkeyMacros make;
    struct Case {
        std::string name;
        std::optional<Keystroke> key;
        std::string text;
        SearchSortKey expected;
    };
    const std::vector<Case> cases{
        // A repeated name word or search word counts once as exact, every time as a prefix.
        {"go go", std::nullopt, "go go", {-1, 1, -2, 0}},
        // A hotkey without modifiers needs only its key named.
        {"x", hotkey(K::f5, {}), "f5", {0, 0, 0, 0}},
        // Every modifier must be named.
        {"x", hotkey(K::k, {M::command, M::shift}), "k cmd", {0, 1, 0, 0}},
        {"x", hotkey(K::k, {M::command, M::shift}), "k cmd ⇧", {0, 0, 0, 0}},
        // A key name with a space can never be spelled out.
        {"x", hotkey(K::pageUp, {}), "page up", {0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto macro = make.macro(c.name, c.key);
        EXPECT_EQ(searchSortKey(*macro, searchWords(c.text), {macro}), c.expected) << c.name << " / " << c.text;
    }
    EXPECT_TRUE(macroSearchSortKeyPrecedes({-1, 1, 0, 5}, {0, 0, -3, 0}));
    EXPECT_FALSE(macroSearchSortKeyPrecedes({0, 0, 0, 1}, {0, 0, 0, 1}));
}

} // namespace
} // namespace quillory
