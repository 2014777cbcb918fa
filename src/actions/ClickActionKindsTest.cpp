#include "actions/ClickActionKinds.h"

#include "actions/testing/ClickActionTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace quillory {
namespace {

const std::set<ActionType> clickKinds{ActionType::systemClick,       ActionType::browserClick,
                                      ActionType::browserMenuItemClick, ActionType::menuBarItemSelect,
                                      ActionType::dockItemClick,     ActionType::menuItemClick};

TEST(ClickActionKindsTest, registersExactlyTheClickKinds) {
    const ActionRegistry registry = testing::clickRegistry();
    for (ActionType type : allActionTypes()) EXPECT_EQ(registry.isRegistered(type), clickKinds.contains(type)) << rawValue(type);
}

// The shared fixture holds one stored step of every kind; ours must read and write back unchanged.
TEST(ClickActionKindsTest, fixtureEntriesReadAndWriteBackUnchanged) {
    std::ifstream file(std::string(QUILLORY_FIXTURES_DIR) + "/all-action-kinds.json");
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    auto document = json::parse(text.str());
    ASSERT_TRUE(document && document->is_object());

    const ActionRegistry registry = testing::clickRegistry();
    std::set<ActionType> seen;
    for (const json::Value& entry : document->at("actions").as_array()) {
        auto type = actionTypeFromRawValue(entry.at("actionType").as_string());
        ASSERT_TRUE(type);
        if (!clickKinds.contains(*type)) continue;
        seen.insert(*type);
        auto read = CodableAction::fromJson(entry, registry);
        ASSERT_TRUE(read) << read.error().message();
        EXPECT_EQ(read->actionType, *type);
        // Through text, so that whole doubles compare as the integers the file holds.
        EXPECT_EQ(json::parse(json::serialize(json::Value(read->toJson()))), entry) << rawValue(*type);
    }
    EXPECT_EQ(seen, clickKinds);
}

} // namespace
} // namespace quillory
