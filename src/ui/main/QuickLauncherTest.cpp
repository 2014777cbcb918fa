#include "ui/main/QuickLauncher.h"

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimQuickOpenWindows.h"
#include "store/testing/StoreTesting.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillory {
namespace {

using namespace std::chrono_literals;

struct HeldModifiers final : platform::InputState {
    std::uint64_t flags = 0;
    std::uint64_t currentModifierFlags() const override { return flags; }
    Point mouseLocation() const override { return {}; }
};

struct QuickLauncherTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::StoreHarness harness;
    std::unique_ptr<Store> store = harness.makeStore();
    HeldModifiers held;
    std::vector<std::int64_t> runs;
    std::vector<KeyboardShortcutAction> sent;
    bool busy = false;
    Subscription listening = harness.commands.subscribe([this](const KeyboardShortcutAction& c) { sent.push_back(c); });
    // A fresh store holds one untitled macro; these tests want their own list.
    bool emptied = [this] {
        store->macros.modify([](auto& list) { list.clear(); });
        return true;
    }();
    QuickLauncher launcher{{*store, harness.commands, desk.appHost(), desk.workspace(), held,
                            [this](std::int64_t count) { runs.push_back(count); }, [this] { return busy; }}};

    std::shared_ptr<Macro> add(std::string name) {
        store->addMacro(std::move(name));
        return store->macros->back();
    }
    std::vector<std::string> found(std::string_view query) {
        std::vector<std::string> names;
        for (const auto& item : launcher.matches(query))
            names.push_back(std::any_cast<std::shared_ptr<Macro>>(item)->name.get());
        return names;
    }
};

TEST_F(QuickLauncherTest, EmptyQueryListsTheFiveMostRecentlyRun) {
    std::vector<std::shared_ptr<Macro>> macros;
    for (const auto* name : {"never", "a", "b", "c", "d", "e", "f"}) macros.push_back(add(name));
    // Run order: a, c, b, e, d, f (a twice: once first, once after c), so a's last run is the newest but one.
    for (const auto* name : {"a", "c", "b", "e", "d", "a", "f"}) {
        for (const auto& macro : macros)
            if (macro->name.get() == name) macro->recordRunStart();
        harness.loop.advance(1s);
    }
    EXPECT_EQ(found(""), (std::vector<std::string>{"f", "a", "d", "e", "b"}));

    // A fresh store lists nothing.
    testing::StoreHarness fresh;
    auto empty = fresh.makeStore();
    empty->addMacro("never run");
    EXPECT_TRUE(QuickLauncher::matchingMacros(empty->macros.get(), "").empty());
}

TEST_F(QuickLauncherTest, QueriesMatchNameWordsWithPrefixesFirstInStoreOrder) {
    for (const auto* name : {"Get data", "Send email", "Take screenshot", "Tab around", "Email cmd"}) add(name);
    struct Case {
        std::string query;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases{
        {"ema", {"Send email", "Email cmd"}},
        {"send email", {"Send email"}},
        {"ta", {"Take screenshot", "Tab around", "Get data"}},
        {"cmd", {"Email cmd"}},
        {"TAKE", {"Take screenshot"}},
        {"zzz", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.query), c.found) << c.query;

    // Spaces only: no words, so the first five in store order.
    add("Sixth");
    EXPECT_EQ(found("  "), (std::vector<std::string>{"Get data", "Send email", "Take screenshot", "Tab around", "Email cmd"}));
    // The hotkey is not searched.
    store->macros->front()->keyboardShortcut.set(Keystroke{KeyboardKey::k, {Modifier::command}});
    EXPECT_EQ(found("k"), (std::vector<std::string>{"Take screenshot"}));
}

TEST_F(QuickLauncherTest, SubtitleShowsTheHotkeyAndAScopeOtherThanGlobal) {
    auto scoped = add("Scoped");
    scoped->keyboardShortcut.set(Keystroke{KeyboardKey::k, {Modifier::command}});
    scoped->keyboardShortcutScope.set(AppScope::app({"Safari", "com.apple.Safari"}));
    auto global = add("Global");
    global->keyboardShortcut.set(Keystroke{KeyboardKey::space, {Modifier::alt, Modifier::command}});
    auto none = add("None");

    EXPECT_EQ(QuickLauncher::subtitle(*scoped), "⌘K in Safari");
    EXPECT_EQ(QuickLauncher::subtitle(*global), "⌥⌘Space ");
    EXPECT_EQ(QuickLauncher::subtitle(*none), std::nullopt);

    const auto row = launcher.rowView(scoped, false);
    ASSERT_TRUE(row);
    EXPECT_EQ(platform::findNode(*row, "quickLauncherTitle")->attrs.text, "Scoped");
    EXPECT_EQ(platform::findNode(*row, "quickLauncherSubtitle")->attrs.text, "⌘K in Safari");
    EXPECT_EQ(platform::findNode(*launcher.rowView(none, false), "quickLauncherSubtitle"), nullptr);
    EXPECT_FALSE(launcher.rowView(std::string("not a macro"), false));
}

TEST_F(QuickLauncherTest, RowsAlignTheirTitlesAlikeAndTheSelectedOneIsWhite) {
    add("Send email")->keyboardShortcut.set(Keystroke{KeyboardKey::k, {Modifier::command}});
    add("Sort mail");
    sim::SimQuickOpenWindows windows;
    windows.create(QuickLauncher::options("Search macros..."), launcher);
    auto& window = *windows.last();
    window.show();
    window.type("s");
    ASSERT_EQ(window.rows().size(), 2u);
    const auto colours = [&](std::size_t row) {
        auto* subtitle = platform::findNode(window.rows()[row], "quickLauncherSubtitle");
        return platform::findNode(window.rows()[row], "quickLauncherTitle")->attrs.foreground + "/" +
               (subtitle ? subtitle->attrs.foreground : "none");
    };
    EXPECT_EQ(colours(0), "white/white");
    EXPECT_EQ(colours(1), "/none");
    window.pressDown();
    EXPECT_EQ(colours(0), "/secondaryText");
    EXPECT_EQ(colours(1), "white/none");
    // With or without a hotkey, the title leads and a spacer takes the rest of the row.
    for (const auto& row : window.rows()) {
        ASSERT_GE(row.children.size(), 2u);
        EXPECT_EQ(row.children[0].id, "quickLauncherTitle");
        EXPECT_EQ(row.children[1].kind, platform::ViewKind::spacer);
    }
}

TEST_F(QuickLauncherTest, ChoosingSelectsThenRunsRepeatsOrComesForwardByModifiers) {
    add("first");
    auto chosen = add("second");
    add("third");
    const auto option = eventFlagsWithoutDeviceBits({Modifier::alt});
    const auto command = eventFlagsWithoutDeviceBits({Modifier::command});
    const auto shift = eventFlagsWithoutDeviceBits({Modifier::shift});
    const auto caps = eventFlagsWithoutDeviceBits({Modifier::capsLock});
    enum Outcome { runs1, repeatPrompt, comesForward };
    struct Case {
        std::uint64_t flags;
        bool flag;
        Outcome outcome;
    };
    const std::vector<Case> cases{
        {0, false, runs1},
        {option, false, repeatPrompt},
        {command, false, comesForward},
        {option | shift, false, runs1},
        {option | caps, false, runs1},
        {command | shift, false, runs1},
        {option, true, runs1},
        {command, true, runs1},
    };
    for (const auto& c : cases) {
        store->setSelectedMacroIndex(0);
        runs.clear();
        sent.clear();
        held.flags = c.flags;
        launcher.itemChosen(chosen, c.flag);
        harness.loop.runUntilIdle();
        EXPECT_EQ(store->selectedMacroIndex(), 1) << c.flags;
        EXPECT_EQ(runs, c.outcome == runs1 ? std::vector<std::int64_t>{1} : std::vector<std::int64_t>{}) << c.flags;
        const bool prompted = sent.size() == 1 && sent[0] == KeyboardShortcutAction(command::ShowRepeatMacroPrompt{chosen->id()});
        EXPECT_EQ(prompted, c.outcome == repeatPrompt) << c.flags;
        EXPECT_EQ(sent.empty(), c.outcome != repeatPrompt) << c.flags;
    }
}

TEST_F(QuickLauncherTest, ChoosingRunsNothingWhileBusyOrForAMacroGone) {
    auto chosen = add("one");
    add("two");
    busy = true;
    launcher.itemChosen(chosen, true);
    held.flags = eventFlagsWithoutDeviceBits({Modifier::alt});
    launcher.itemChosen(chosen, false);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(sent.empty());
    // Not even the selection moves: a recording goes into the selected macro.
    EXPECT_EQ(store->selectedMacroIndex(), 1);
    held.flags = 0;

    busy = false;
    testing::StoreHarness other;
    auto elsewhere = other.makeStore();
    elsewhere->addMacro("stray");
    launcher.itemChosen(elsewhere->macros->front(), true);
    launcher.itemChosen(std::string("not a macro"), true);
    EXPECT_TRUE(runs.empty());
}

TEST_F(QuickLauncherTest, ClosingReactivatesTheApplicationInFrontWhenItOpened) {
    desk.installApp({.bundleId = "com.example.notes", .name = "Notes", .running = true});
    desk.installApp({.bundleId = "com.example.mail", .name = "Mail", .running = true});
    desk.setFrontmost("com.example.notes");
    launcher.setActiveAppWhenOpened(desk.workspace().frontmostApplication());
    desk.setFrontmost("com.example.mail");
    launcher.didClose();
    desk.loop().runUntilIdle();
    ASSERT_TRUE(desk.workspace().frontmostApplication());
    EXPECT_EQ(desk.workspace().frontmostApplication()->bundleId, "com.example.notes");

    // Nothing remembered: nothing is activated.
    QuickLauncher fresh{{*store, harness.commands, desk.appHost(), desk.workspace(), held, {}, {}}};
    fresh.didClose();
    desk.loop().runUntilIdle();
    EXPECT_EQ(desk.workspace().frontmostApplication()->bundleId, "com.example.notes");
}

TEST(QuickLauncherOptions, AreTheWindowsConfiguration) {
    const auto options = QuickLauncher::options("Search macros...");
    EXPECT_EQ(options.placeholder, "Search macros...");
    EXPECT_EQ(options.contentInsets, (platform::EdgeInsets{10, 20, 0, 20}));
    EXPECT_EQ(options.resultCount, 5u);
    EXPECT_EQ(options.width, 500);
}

} // namespace
} // namespace quillory
