#include "model/UndoManager.h"

#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quillory {
namespace {

struct Field {
    std::string value;
};

class UndoManagerTest : public ::testing::Test {
protected:
    // One change per main-loop turn, the way edits arrive from the user.
    void change(const std::string& newValue, std::optional<std::string> key) {
        loop.post([this, newValue, key] { set(newValue, key); });
        loop.runUntilIdle();
    }
    // The usual pattern: the handler registers the reverse change first, then restores.
    void set(const std::string& newValue, std::optional<std::string> key) {
        std::string old = field->value;
        undo.registerUndo<Field>(field, key, [this, old, key](Field& f) { set(old, key); (void)f; });
        field->value = newValue;
    }
    void undoCommand() {
        undo.endCoalescing();
        undo.undo();
    }

    ManualRunLoop loop;
    UndoManager undo{loop};
    std::shared_ptr<Field> field = std::make_shared<Field>(Field{"start"});
};

TEST_F(UndoManagerTest, registrationsWithOneKeyAcrossTurnsUndoTogether) {
    change("a", "name");
    change("ab", "name");
    change("abc", "name");
    EXPECT_EQ(undo.lastUndoCoalescingKey(), "name");
    EXPECT_EQ(undo.groupingLevel(), 1);  // the end of each turn left the keyed group open

    undoCommand();
    EXPECT_EQ(field->value, "start");
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.lastUndoCoalescingKey().has_value());

    undo.redo();
    EXPECT_EQ(field->value, "abc");
}

TEST_F(UndoManagerTest, aDifferentKeyClosesTheGroupAndOpensANewOne) {
    change("a1", "A");
    change("a2", "A");
    change("b1", "B");
    undoCommand();
    EXPECT_EQ(field->value, "a2");
    undoCommand();
    EXPECT_EQ(field->value, "start");
}

TEST_F(UndoManagerTest, aRegistrationWithoutKeyEndsTheKeyedGroupAndForgetsTheKey) {
    change("a1", "A");
    change("plain", std::nullopt);
    EXPECT_FALSE(undo.lastUndoCoalescingKey().has_value());
    EXPECT_EQ(undo.groupingLevel(), 0);  // the unkeyed change's own group ended with its turn
    change("a2", "A");  // A is no longer remembered: a new group
    undoCommand();
    EXPECT_EQ(field->value, "plain");
    undoCommand();
    EXPECT_EQ(field->value, "a1");
    undoCommand();
    EXPECT_EQ(field->value, "start");
}

TEST_F(UndoManagerTest, unkeyedChangesGroupPerTurn) {
    loop.post([this] {
        set("x", std::nullopt);
        set("xy", std::nullopt);
    });
    loop.runUntilIdle();
    change("xyz", std::nullopt);
    undo.undo();
    EXPECT_EQ(field->value, "xy");
    undo.undo();
    EXPECT_EQ(field->value, "start");
}

TEST_F(UndoManagerTest, aRegistrationWhileUndoingLandsOnRedoAndLeavesGroupsAndKeyAlone) {
    change("a", "name");
    undo.endCoalescing();
    std::optional<std::string> keyInside = "unset";
    int levelInside = -1;
    undo.registerUndo<Field>(field, "other", [&](Field&) {
        // The reverse step, registered with a key while undoing.
        undo.registerUndo<Field>(field, "name", [](Field& f) { f.value = "redone"; });
        keyInside = undo.lastUndoCoalescingKey();
        levelInside = undo.groupingLevel();
    });
    undoCommand();
    EXPECT_EQ(keyInside, std::nullopt);
    EXPECT_EQ(levelInside, 0);
    EXPECT_EQ(undo.lastUndoCoalescingKey(), std::nullopt);
    EXPECT_EQ(undo.groupingLevel(), 0);
    ASSERT_TRUE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(field->value, "redone");
}

TEST_F(UndoManagerTest, actionNamesAndMenuTitles) {
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo");
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo");
    change("a", "name");
    undo.setActionName("Change Macro Name");
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo Change Macro Name");
    undoCommand();
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo Change Macro Name");
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo");
}

TEST_F(UndoManagerTest, endingTheCoalescingThenClearingLeavesNothingToUndoOrRedo) {
    change("a", "A");
    undo.endCoalescing();
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.groupingLevel(), 0);
    // The next keyed change starts fresh rather than ending a group that no longer exists.
    change("b", "A");
    undoCommand();
    EXPECT_EQ(field->value, "a");
}

TEST_F(UndoManagerTest, nestedGroupsUndoAsOne) {
    undo.beginUndoGrouping();
    set("1", std::nullopt);
    undo.beginUndoGrouping();
    set("2", std::nullopt);
    undo.endUndoGrouping();
    set("3", std::nullopt);
    undo.endUndoGrouping();
    undo.undo();
    EXPECT_EQ(field->value, "start");
}

TEST_F(UndoManagerTest, aGoneTargetIsSkippedAndCheckpointsAreSent) {
    int checkpoints = 0;
    auto sub = undo.checkpoints().subscribe([&] { ++checkpoints; });
    auto other = std::make_shared<Field>(Field{"other"});
    loop.post([&] {
        undo.registerUndo<Field>(other, [](Field& f) { f.value = "restored"; });
        set("changed", std::nullopt);
    });
    loop.runUntilIdle();
    other.reset();
    undo.undo();
    EXPECT_EQ(field->value, "start");
    EXPECT_GT(checkpoints, 0);
}

} // namespace
} // namespace quillory
