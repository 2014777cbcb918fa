#include "model/Macro.h"

#include "core/ManualRunLoop.h"
#include "model/Localized.h"
#include "model/MacroSaver.h"
#include "model/testing/TestActionsTesting.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"
#include "model/testing/RecordingLogTesting.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillory {
namespace {

using testkinds::ListAction;
using testkinds::NoteAction;
using Steps = std::vector<std::shared_ptr<Action>>;

using quillory::testing::CountingSaver;

class MacroEditsTest : public ::testing::Test {
protected:
    MacroEditsTest() {
        list->setNestedActions(Steps{n1, n2});
        macro = Macro::make(context, "Scratch", {list, b}, 1);
    }
    // One edit per main-loop turn, as edits arrive from the user, so each is its own undo group.
    template <class F> void turn(F&& edit) {
        loop.post(std::forward<F>(edit));
        loop.runUntilIdle();
    }

    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    testing::RecordingLog log;
    MacroContext context{loop, saver, undo, &log};
    std::shared_ptr<ListAction> list = std::make_shared<ListAction>(10);
    std::shared_ptr<NoteAction> n1 = std::make_shared<NoteAction>("n1", 0);
    std::shared_ptr<NoteAction> n2 = std::make_shared<NoteAction>("n2", 0);
    std::shared_ptr<NoteAction> b = std::make_shared<NoteAction>("b", 20);
    std::shared_ptr<Macro> macro;
};

TEST_F(MacroEditsTest, deletingATopLevelStepUndoesAndRedoesWithTheSameObject) {
    EXPECT_EQ(macro->allActions(), (Steps{list, n1, n2, b}));

    turn([&] { macro->deleteAction(b->id()); });
    EXPECT_EQ(macro->actions.get(), (Steps{list}));
    EXPECT_EQ(undo.undoActionName(), "Delete Action");
    EXPECT_EQ(saver.saves, 0);  // the caller saves

    for (int round = 0; round < 2; ++round) {
        undo.undo();
        ASSERT_EQ(macro->actions->size(), 2u);
        EXPECT_EQ(macro->actions.get()[1], b);
        undo.redo();
        EXPECT_EQ(macro->actions.get(), (Steps{list}));
    }
}

TEST_F(MacroEditsTest, editsByIdIgnoreStepsThatAreOnlyNested) {
    int announcements = 0;
    auto subscription = macro->objectWillChange.subscribe([&] { ++announcements; });
    turn([&] {
        macro->deleteAction(n1->id());
        macro->deleteAction(Uuid::random());
    });
    EXPECT_EQ(macro->actions.get(), (Steps{list, b}));
    EXPECT_EQ(list->nestedActions(), (Steps{n1, n2}));
    EXPECT_EQ(announcements, 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(MacroEditsTest, replaceActionReplacesTopLevelAndNestedStepsWhereTheyStand) {
    auto newB = std::make_shared<NoteAction>("B", 0);
    auto newN2 = std::make_shared<NoteAction>("N2", 0);
    int announcements = 0;
    auto subscription = macro->objectWillChange.subscribe([&] { ++announcements; });

    macro->replaceAction(b->id(), newB);
    macro->replaceAction(n2->id(), newN2);
    EXPECT_EQ(macro->actions.get(), (Steps{list, newB}));
    EXPECT_EQ(list->nestedActions(), (Steps{n1, newN2}));
    EXPECT_EQ(announcements, 2);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(MacroEditsTest, actionAtIndexPath) {
    EXPECT_EQ(macro->actionAtIndexPath({}), nullptr);
    EXPECT_EQ(macro->actionAtIndexPath({0}), list);
    EXPECT_EQ(macro->actionAtIndexPath({0, 1}), n2);
    EXPECT_EQ(macro->actionAtIndexPath({1, 4}), b);  // a step that is not iterable ends the walk
    EXPECT_EQ(macro->actionAtIndexPath({2}), nullptr);
    EXPECT_EQ(macro->actionAtIndexPath({0, 2}), nullptr);
}

TEST_F(MacroEditsTest, anUndoWhosePositionIsGoneDoesNothing) {
    turn([&] { macro->deleteAction(b->id()); });
    macro->resetForRecording();
    undo.undo();  // inserting at 1 into an empty list goes to the end
    EXPECT_EQ(macro->actions.get(), (Steps{b}));

    macro->restoreAction(n1, 3);
    macro->restoreActionReplacingRun({n1, n2}, 0, list);  // needs two steps from position 0
    EXPECT_EQ(macro->actions.get(), (Steps{b}));
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(saver.saves, 0);
}

TEST_F(MacroEditsTest, restoresPutStepsBackAndSave) {
    auto c = std::make_shared<NoteAction>("c", 0);
    auto d = std::make_shared<NoteAction>("d", 0);
    macro->actions = Steps{list, c, d, n1, b};
    macro->restoreActionReplacingRun({c, d, n1}, 1, n2);
    EXPECT_EQ(macro->actions.get(), (Steps{list, n2, b}));
    macro->restoreAction(c, 2);
    EXPECT_EQ(macro->actions.get(), (Steps{list, n2, c}));
    macro->restoreActions({b});
    EXPECT_EQ(macro->actions.get(), (Steps{b}));
    EXPECT_EQ(saver.saves, 3);
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(MacroEditsTest, resetForRecordingEmptiesTheStepsAndRestartsTheRecordingTime) {
    macro->stoppedRecordingAt = loop.wallNow();
    loop.advance(std::chrono::seconds(5));
    macro->resetForRecording();
    EXPECT_TRUE(macro->actions->empty());
    EXPECT_EQ(macro->startedRecordingAt.get(), loop.wallNow());
    EXPECT_FALSE(macro->stoppedRecordingAt->has_value());
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(MacroEditsTest, hotkeyChangeUndoAndRedoAlternate) {
    Keystroke first{KeyboardKey::m, {Modifier::command}};
    turn([&] { macro->setKeyboardShortcut(first); });
    turn([&] { macro->setKeyboardShortcut(std::nullopt); });
    EXPECT_EQ(undo.undoActionName(), "Change Hotkey");
    EXPECT_EQ(saver.saves, 2);

    undo.undo();
    EXPECT_EQ(macro->keyboardShortcut.get(), first);
    undo.undo();
    EXPECT_FALSE(macro->keyboardShortcut->has_value());
    undo.redo();
    undo.redo();
    EXPECT_FALSE(macro->keyboardShortcut->has_value());
    undo.undo();
    EXPECT_EQ(macro->keyboardShortcut.get(), first);
}

TEST(DefaultMacroName, recognisesTheNamesNewMacrosGet) {
    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    auto macro = Macro::make({loop, saver, undo}, "", {}, 1);
    const std::pair<const char*, bool> cases[] = {
        {"Scratch", true},      {"Untitled", true},      {"Untitled 12", true},  {"Untitled 12 ", false},
        {"My Untitled", false}, {"Untitled12", false},   {"untitled", false},    {"Scratch 2", false},
        {"Untitled 1a", false}, {"Untitled\n", false},
    };
    for (const auto& [name, isDefault] : cases) {
        macro->name = name;
        EXPECT_EQ(macro->hasDefaultName(), isDefault) << name;
    }

    // A translation holding pattern characters is matched literally.
    static const Localizer french([](std::string_view, std::string_view key) -> std::optional<std::string> {
        if (key == "Untitled") return "Sans (titre)";
        return std::nullopt;
    });
    static const Localizer english;
    useLocalizer(french);
    macro->name = "Sans (titre) 3";
    EXPECT_TRUE(macro->hasDefaultName());
    macro->name = "Sans titre 3";
    EXPECT_FALSE(macro->hasDefaultName());
    useLocalizer(english);
}

TEST(ManualWaitRounding, roundsUpToWholeTenthsOfASecondAndSaturates) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 100}, {50, 100}, {100, 100}, {101, 200}, {250, 300}, {2345, 2400}, {max, max / 100 * 100},
    };
    for (const auto& [wait, rounded] : cases) EXPECT_EQ(roundedUpManualWait(wait), rounded) << wait;
}

} // namespace
} // namespace quillory
