#include "actions/ActionKinds.h"

#include "core/ManualRunLoop.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"
#include "model/testing/MacroSaverTesting.h"

#include <boost/json/monotonic_resource.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillory {
namespace {

using quillory::testing::CountingSaver;

json::Value fixture(const char* name) {
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = json::parse(text.str());
    EXPECT_TRUE(parsed) << name;
    return parsed ? *parsed : json::Value();
}

class StoredSteps : public ::testing::Test {
protected:
    StoredSteps() { registerAllActionKinds(registry); }

    ManualRunLoop loop;
    CountingSaver saver;
    UndoManager undo{loop};
    ActionRegistry registry;
};

TEST_F(StoredSteps, macroWithEveryKindReadsAndWritesBackIdentically) {
    auto stored = fixture("all-action-kinds.json");
    auto macro = Macro::fromJson(stored, registry, MacroContext{loop, saver, undo});
    ASSERT_TRUE(macro) << macro.error().message();

    const auto& steps = (*macro)->actions.get();
    const auto& storedSteps = stored.as_object().at("actions").as_array();
    ASSERT_EQ(steps.size(), storedSteps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& tagged = storedSteps[i].as_object();
        EXPECT_EQ(rawValue(steps[i]->actionType()), tagged.at("actionType").as_string());
        EXPECT_EQ(steps[i]->id().string(), tagged.at("action").as_object().at("id").as_string());
        EXPECT_EQ(json::serialize(CodableAction(steps[i]).toJson()), json::serialize(tagged))
            << rawValue(steps[i]->actionType());
    }
    EXPECT_EQ(json::serialize((*macro)->toJson()), json::serialize(stored));

    // The store's snapshot writes the same steps into one monotonic resource.
    json::StorageScope scope(boost::json::make_shared_resource<boost::json::monotonic_resource>());
    EXPECT_EQ(json::serialize((*macro)->toJson()), json::serialize(stored));
}

// A copy is a new step of the same kind with the same content, except where a kind's own rule says otherwise.
TEST_F(StoredSteps, copiesGetAFreshIdTheSameContentAndNoLaunchFlag) {
    auto stored = fixture("all-action-kinds.json");
    auto macro = Macro::fromJson(stored, registry, MacroContext{loop, saver, undo});
    ASSERT_TRUE(macro);
    for (const auto& step : (*macro)->actions.get()) {
        step->setShouldAutomaticallyLaunchApp(true);
        auto copy = step->copy();
        SCOPED_TRACE(std::string(rawValue(step->actionType())));
        EXPECT_EQ(copy->actionType(), step->actionType());
        EXPECT_NE(copy->id(), step->id());
        EXPECT_FALSE(copy->shouldAutomaticallyLaunchApp());
        EXPECT_EQ(copy->waitTime(), step->waitTime());
        EXPECT_EQ(copy->app(), step->app());
        // The fixture switch is not copied, and the title of a step that uses it shows the numbered address.
        if (step->actionType() != ActionType::browserTypedText) {
            EXPECT_EQ(copy->title(), step->title());
        }
        auto content = [](const Action& a) {
            auto object = a.toJson();
            for (auto key : {"id", "shouldAutomaticallyLaunchApp", "previouslySelectedApp", "shouldUseFixtureData"})
                object.erase(key);
            return json::serialize(object);
        };
        EXPECT_EQ(content(*copy), content(*step));
    }
}

TEST_F(StoredSteps, aStepThatCannotBeReadRejectsTheMacro) {
    auto stored = fixture("all-action-kinds.json");
    stored.as_object()["actions"].as_array()[4].as_object()["action"].as_object()["pasteStrategy"] = "PasteText";
    auto macro = Macro::fromJson(stored, registry, MacroContext{loop, saver, undo});
    ASSERT_FALSE(macro);
    EXPECT_EQ(macro.error().path, "actions[4].action.pasteStrategy");
}

} // namespace
} // namespace quillory
