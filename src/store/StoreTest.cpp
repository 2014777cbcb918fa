#include "store/Store.h"

#include "actions/ExecuteQuilloryMacroAction.h"
#include "store/testing/StoreTesting.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::macroNames;

struct StoreTest : ::testing::Test {
    testing::StoreHarness h;
    std::unique_ptr<Store> store;
    std::vector<KeyboardShortcutAction> commandsSent;
    Subscription commandSubscription =
        h.commands.subscribe([this](const KeyboardShortcutAction& action) { commandsSent.push_back(action); });

    void SetUp() override { h.files.createDirectories(h.defaultFolder()); }

    Store& open() {
        store = h.makeStore();
        return *store;
    }
    // Names the store's macros, creating as many as needed.
    Store& openWith(std::vector<std::string> names) {
        open();
        std::vector<std::shared_ptr<Macro>> list;
        for (auto& name : names)
            list.push_back(Macro::make(MacroContext{h.loop, *store, h.undo}, std::move(name), {}, 1));
        store->macros = std::move(list);
        return *store;
    }
    std::size_t saves() const {
        return static_cast<std::size_t>(std::count(h.log.lines.begin(), h.log.lines.end(), "saving persisted data"));
    }
    std::shared_ptr<Macro> at(std::size_t i) { return store->macros.get()[i]; }
    void runs(const std::shared_ptr<Macro>& macro, std::vector<std::optional<Uuid>> targets) {
        std::vector<std::shared_ptr<Action>> steps;
        for (auto& target : targets) steps.push_back(std::make_shared<ExecuteQuilloryMacroAction>(0, target));
        macro->actions = std::move(steps);
    }
};

TEST_F(StoreTest, firstLaunchHasOneUntitledMacroSelected) {
    auto& s = open();
    EXPECT_EQ(macroNames(s.macros), std::vector<std::string>{"Untitled"});
    EXPECT_EQ(s.selectedMacroIndex(), 0);
    EXPECT_EQ(s.nextUntitledMacroName(), "Untitled 1");
    EXPECT_FALSE(s.isRecording.get());
    EXPECT_EQ(s.lastRecordedMacro(), nullptr);
}

TEST_F(StoreTest, staleSelectionIsRepairedOnFirstRead) {
    h.defaults.set(settingsKey::selectedMacroIndex, std::int64_t{5});
    auto& s = openWith({"A", "B"});
    EXPECT_EQ(s.selectedMacroIndex(), 5);
    s.save();
    h.undo.registerUndo(s, [](Store&) {});
    ASSERT_TRUE(h.undo.canUndo());

    EXPECT_EQ(s.selectedMacro()->name.get(), "A");
    EXPECT_EQ(platform::integer(h.defaults, settingsKey::selectedMacroIndex), 0);
    EXPECT_FALSE(h.undo.canUndo());
    EXPECT_EQ(s.currentTip(), "tip 0");
}

TEST_F(StoreTest, selectionEndsAnOpenUndoGroupAndDrawsATipEvenWhenUnchanged) {
    auto& s = open();
    h.undo.registerUndo(s, std::optional<std::string>("name edit"), [](Store&) {});
    s.setSelectedMacroIndex(0);
    s.setSelectedMacroIndex(0);
    EXPECT_FALSE(h.undo.lastUndoCoalescingKey());
    EXPECT_FALSE(h.undo.canUndo());
    EXPECT_EQ(h.tipsDrawn, 2);
    EXPECT_EQ(s.currentTip(), "tip 1");
}

TEST_F(StoreTest, nextUntitledName) {
    const std::string largest = "Untitled " + std::to_string(std::numeric_limits<std::int64_t>::max());
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"Untitled"}, "Untitled 1"},
        {{"Untitled 2", "Untitled 7"}, "Untitled 8"},
        {{"Untitled 007"}, "Untitled 8"},
        {{"untitled 3", "Untitled  3", "Untitled 3x", "xUntitled 3", "Scratch"}, "Untitled"},
        {{"Untitled 99999999999999999999", "Untitled 4"}, "Untitled 5"},
        {{largest}, "Untitled 9223372036854775808"},
    };
    for (const auto& [names, expected] : cases) EXPECT_EQ(openWith(names).nextUntitledMacroName(), expected) << names[0];
}

TEST_F(StoreTest, addMacroAppendsSelectsAndSavesOnce) {
    auto& s = openWith({"Untitled", "Untitled 3", "Scratch"});
    const auto before = saves();
    s.addMacro();
    EXPECT_EQ(macroNames(s.macros), (std::vector<std::string>{"Untitled", "Untitled 3", "Scratch", "Untitled 4"}));
    EXPECT_EQ(s.selectedMacroIndex(), 3);
    EXPECT_EQ(saves(), before + 1);

    s.addMacro("Scratch");
    EXPECT_EQ(macroNames(s.macros).back(), "Scratch");
    EXPECT_EQ(s.macros->size(), 5u);
    EXPECT_EQ(at(4)->repeatCount.get(), 1);
}

TEST_F(StoreTest, duplicateGoesRightAfterItsOriginalAndIsSelected) {
    auto& s = openWith({"A", "B", "C"});
    s.duplicateMacro(at(1)->id());
    EXPECT_EQ(macroNames(s.macros), (std::vector<std::string>{"A", "B", "B (Copy)", "C"}));
    EXPECT_EQ(s.selectedMacroIndex(), 2);
    const auto count = s.macros->size();
    s.duplicateMacro(Uuid::random());
    EXPECT_EQ(s.macros->size(), count);
}

TEST_F(StoreTest, addMacrosSelectsTheFirstAddedAndIgnoresAnEmptyList) {
    auto& s = openWith({"A", "B", "C"});
    const auto before = saves();
    s.addMacros({});
    EXPECT_EQ(saves(), before);
    MacroContext context{h.loop, s, h.undo};
    s.addMacros({Macro::make(context, "P", {}, 1), Macro::make(context, "Q", {}, 1)});
    EXPECT_EQ(s.selectedMacroIndex(), 3);
    EXPECT_EQ(s.selectedMacro()->name.get(), "P");
}

TEST_F(StoreTest, deletingAnEarlierMacroKeepsTheSelectionAndUndoPutsItBack) {
    auto& s = openWith({"X", "Y", "Z"});
    s.setSelectedMacroIndex(2);
    s.deleteMacro(at(0)->id());
    EXPECT_EQ(macroNames(s.macros), (std::vector<std::string>{"Y", "Z"}));
    EXPECT_EQ(s.selectedMacro()->name.get(), "Z");
    EXPECT_TRUE(commandsSent.empty());
    EXPECT_EQ(h.undo.undoActionName(), "Delete Macro");

    h.undo.undo();
    EXPECT_EQ(macroNames(s.macros), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(s.selectedMacro()->name.get(), "Y");
}

TEST_F(StoreTest, deletingTheSelectedMacroAsksForAnotherSelection) {
    auto& s = openWith({"A", "B"});
    s.setSelectedMacroIndex(1);
    s.deleteMacro(at(1)->id());
    ASSERT_EQ(commandsSent.size(), 1u);
    EXPECT_TRUE(commandsSent[0].is<command::SelectAnotherMacro>());
    EXPECT_EQ(s.selectedMacroIndex(), 1);

    // Undo restores it and its selection.
    h.undo.undo();
    EXPECT_EQ(macroNames(s.macros), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(s.selectedMacroIndex(), 1);
}

TEST_F(StoreTest, deletingTheOnlyMacroLeavesAFreshUntitledOne) {
    auto& s = openWith({"Only"});
    const auto id = at(0)->id();
    s.deleteMacro(id);
    EXPECT_EQ(macroNames(s.macros), std::vector<std::string>{"Untitled"});
    EXPECT_NE(at(0)->id(), id);
    EXPECT_EQ(s.selectedMacroIndex(), 0);
}

TEST_F(StoreTest, undoOfADeletionAfterTheListShrankAppends) {
    auto& s = openWith({"A", "B", "C"});
    s.setSelectedMacroIndex(0);
    s.deleteMacro(at(2)->id());
    s.macros = std::vector<std::shared_ptr<Macro>>{at(0)};
    h.undo.undo();
    EXPECT_EQ(macroNames(s.macros), (std::vector<std::string>{"A", "C"}));
}

TEST_F(StoreTest, referencedMacrosDepthFirstWithExclusions) {
    auto& s = openWith({"A", "B", "C", "D"});
    const auto a = at(0), b = at(1), c = at(2), d = at(3);
    const auto names = [&](const std::shared_ptr<Macro>& m) { return macroNames(s.referencedMacros(*m, {})); };

    runs(a, {b->id(), b->id()});
    runs(b, {c->id()});
    EXPECT_EQ(names(a), (std::vector<std::string>{"B", "C", "B", "C"}));

    runs(a, {b->id(), c->id()});
    EXPECT_EQ(names(a), (std::vector<std::string>{"B", "C"}));

    runs(c, {d->id()});
    runs(a, {b->id()});
    EXPECT_EQ(names(a), (std::vector<std::string>{"B", "C", "D"}));

    runs(b, {a->id()});
    EXPECT_EQ(names(a), std::vector<std::string>{"B"});
    runs(d, {d->id()});
    EXPECT_EQ(names(d), std::vector<std::string>{"D"});

    runs(a, {std::nullopt, Uuid::random()});
    EXPECT_TRUE(names(a).empty());
}

TEST_F(StoreTest, fixtureNumbersAreSavedAndSaturate) {
    auto& s = open();
    const auto step = Uuid::random();
    EXPECT_EQ(s.nextFixtureID(step), 1);
    s.recordFixtureID(step, 4);
    EXPECT_EQ(s.nextFixtureID(step), 5);
    s.recordFixtureID(step, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(s.nextFixtureID(step), std::numeric_limits<std::int64_t>::max());
    h.loop.runUntilIdle();

    auto& reopened = open();
    EXPECT_EQ(reopened.nextFixtureID(step), std::numeric_limits<std::int64_t>::max());
}

TEST_F(StoreTest, savedCollectionReadsBackInTheNextLaunch) {
    auto& s = open();
    s.addMacro("Second");
    s.macros.get()[0]->name = "First";
    s.save();
    h.loop.runUntilIdle();
    auto& next = open();
    EXPECT_EQ(macroNames(next.macros), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(next.selectedMacroIndex(), 1);
}

TEST_F(StoreTest, outsideChangeReplacesTheCollectionAndKeepsTheSelection) {
    auto& s = openWith({"A", "B"});
    s.setSelectedMacroIndex(1);
    s.save();
    h.loop.runUntilIdle();
    h.loop.advance(6s);
    h.undo.registerUndo(s, [](Store&) {});

    MacroContext context{h.loop, s, h.undo};
    PersistedData outside;
    outside.macros = {Macro::make(context, "From elsewhere", {}, 1)};
    h.files.replaceFromOutside(h.storePath(), h.seal(json::serialize(outside.toJson())));
    h.loop.runUntilIdle();
    h.loop.advance(2s);

    EXPECT_EQ(macroNames(s.macros), std::vector<std::string>{"From elsewhere"});
    EXPECT_EQ(s.selectedMacroIndex(), 1);
    EXPECT_TRUE(h.undo.canUndo());
}

TEST_F(StoreTest, changingTheStoreLocationMovesTheFileAndReloads) {
    auto& s = openWith({"Kept"});
    s.save();
    h.loop.runUntilIdle();
    const auto folder = h.files.knownFolder(platform::KnownFolder::home) / "Dropbox";
    h.files.createDirectories(folder);

    EXPECT_TRUE(s.changeStoreLocation(folder));
    EXPECT_EQ(platform::string(h.defaults, settingsKey::storeFilePath), "~/Dropbox");
    EXPECT_FALSE(h.files.exists(h.defaultFolder() / storeFileName));
    EXPECT_EQ(macroNames(s.macros), std::vector<std::string>{"Kept"});
    s.addMacro("New");
    h.loop.runUntilIdle();
    EXPECT_NE(h.openedText(folder / storeFileName).find("New"), std::string::npos);
}

TEST_F(StoreTest, aSaveStillWaitingForTheWriterMovesWithTheStore) {
    auto& s = openWith({"Kept"});
    s.save();
    h.loop.runUntilIdle();
    const auto folder = h.files.knownFolder(platform::KnownFolder::home) / "Dropbox";
    h.files.createDirectories(folder);

    s.addMacro("Added just before the move");
    EXPECT_TRUE(s.changeStoreLocation(folder));
    h.loop.runUntilIdle();
    EXPECT_EQ(macroNames(s.macros), (std::vector<std::string>{"Kept", "Added just before the move"}));
    EXPECT_NE(h.openedText(folder / storeFileName).find("Added just before the move"), std::string::npos);
    EXPECT_FALSE(h.files.exists(h.defaultFolder() / storeFileName));
}

} // namespace
} // namespace quillory
