#include "actions/ExecuteQuilloryMacroAction.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(ExecuteQuilloryMacroAction, newStepHasNoMacroAndFourKeys) {
    ExecuteQuilloryMacroAction step(100, std::nullopt);
    EXPECT_EQ(step.title(), "Run another macro");
    EXPECT_EQ(step.description(), "<ExecuteQuilloryMacroAction waitTime=100 macroID=nil>");
    EXPECT_TRUE(step.scope().isGlobal());
    auto object = step.toJson();
    EXPECT_EQ(json::serialize(object),
              R"({"id":")" + step.id().string() + R"(","waitTime":100,"macroID":null,"shouldAutomaticallyLaunchApp":false})");

    object["app"] = json::Object{{"localizedName", "Notes"}, {"bundleIdentifier", "com.apple.Notes"}};
    object["previouslySelectedApp"] = object["app"];
    auto back = ExecuteQuilloryMacroAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_FALSE((*back)->app());
    EXPECT_FALSE((*back)->previouslySelectedApp());
    EXPECT_FALSE((*back)->macroID());
}

TEST(ExecuteQuilloryMacroAction, malformedMacroIdReadsAsNone) {
    auto target = Uuid::random();
    ExecuteQuilloryMacroAction step(0, target);
    EXPECT_EQ(step.description(), "<ExecuteQuilloryMacroAction waitTime=0 macroID=Optional(" + target.string() + ")>");
    auto object = step.toJson();
    EXPECT_EQ((*ExecuteQuilloryMacroAction::fromJson(object))->macroID(), target);
    for (json::Value bad : {json::Value("not-a-uuid"), json::Value(7)}) {
        object["macroID"] = bad;
        auto read = ExecuteQuilloryMacroAction::fromJson(object);
        ASSERT_TRUE(read);
        EXPECT_FALSE((*read)->macroID());
    }
    object.erase("waitTime");
    EXPECT_FALSE(ExecuteQuilloryMacroAction::fromJson(object));
}

TEST(ExecuteQuilloryMacroAction, changingTheMacroIsAnnounced) {
    ExecuteQuilloryMacroAction step(0, std::nullopt);
    int announcements = 0;
    auto subscription = step.objectWillChange.subscribe([&] { ++announcements; });
    step.setMacroID(Uuid::random());
    EXPECT_EQ(announcements, 1);
}

} // namespace
} // namespace quillory
