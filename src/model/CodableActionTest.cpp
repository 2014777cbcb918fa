#include "model/CodableAction.h"

#include "model/Corner.h"
#include "model/testing/TestActionsTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testkinds::NoteAction;

json::Value parsed(std::string_view text) { return *json::parse(text); }

TEST(CodableAction, writesTheTagThenTheStepsOwnObject) {
    auto note = std::make_shared<NoteAction>("hello", 250, AccessibilityApp{"Notes", "com.example.notes"});
    auto object = CodableAction(note).toJson();
    ASSERT_EQ(object.size(), 2u);
    EXPECT_EQ(object.begin()->key(), "actionType");
    EXPECT_EQ(object.at("actionType"), "typedText");
    EXPECT_EQ(object.at("action").as_object().at("id"), json::Value(note->id().string()));

    auto read = CodableAction::fromJson(object, testkinds::testRegistry());
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->actionType, ActionType::typedText);
    auto* back = dynamic_cast<NoteAction*>(read->action.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id(), note->id());
    EXPECT_EQ(back->note.get(), "hello");
    EXPECT_EQ(back->app(), note->app());
}

TEST(CodableAction, unreadableTaggedStepsFailWithThePathOfTheFault) {
    auto registry = testkinds::testRegistry();
    const std::string goodAction =
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","note":"n","waitTime":1,"app":null,)"
        R"("previouslySelectedApp":null,"shouldAutomaticallyLaunchApp":false})";
    struct Case {
        std::string text;
        std::string path;
    };
    const Case cases[] = {
        {R"({"actionType":"typeText","action":)" + goodAction + "}", "actionType"},
        {R"({"actionType":"TypedText","action":)" + goodAction + "}", "actionType"},
        {R"({"action":)" + goodAction + "}", "actionType"},
        {R"({"actionType":"typedText"})", "action"},
        // A tag of the twenty whose kind has no reader here.
        {R"({"actionType":"paste","action":)" + goodAction + "}", "actionType"},
        {R"({"actionType":"typedText","action":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","note":"n",)"
         R"("shouldAutomaticallyLaunchApp":false}})",
         "action.waitTime"},
    };
    for (const auto& c : cases) {
        auto read = CodableAction::fromJson(parsed(c.text), registry);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().path, c.path) << read.error().message();
    }
    EXPECT_TRUE(CodableAction::fromJson(parsed(R"({"actionType":"typedText","action":)" + goodAction + "}"), registry));
}

TEST(CodableAction, lenientAppsDoNotFailTheStep) {
    auto read = CodableAction::fromJson(
        parsed(R"({"actionType":"typedText","action":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","note":"n",)"
               R"("waitTime":1,"app":{"localizedName":"x"},"shouldAutomaticallyLaunchApp":true}})"),
        testkinds::testRegistry());
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->action->app(), std::nullopt);
    EXPECT_TRUE(read->action->shouldAutomaticallyLaunchApp());
}

TEST(ActionType, twentyTagsRoundTrip) {
    EXPECT_EQ(allActionTypes().size(), 20u);
    for (ActionType type : allActionTypes()) EXPECT_EQ(actionTypeFromRawValue(rawValue(type)), type);
    EXPECT_EQ(rawValue(ActionType::executeQuilloryMacro), "executeQuilloryMacro");
    EXPECT_EQ(rawValue(ActionType::insertDate), "insertDate");
    EXPECT_EQ(className(ActionType::cyborgWait), "CyborgWaitAction");
    EXPECT_EQ(actionTypeFromRawValue("systemkeystroke"), std::nullopt);
}

TEST(Action, actionsDescription) {
    EXPECT_EQ(actionsDescription({}), "[\n  \n]");
    std::vector<std::shared_ptr<Action>> steps{std::make_shared<NoteAction>("a", 0),
                                               std::make_shared<NoteAction>("b", 0)};
    EXPECT_EQ(actionsDescription(steps), "[\n  <NoteAction note=a>,\n  <NoteAction note=b>\n]");
}

TEST(Corner, readsExactNamesOnly) {
    EXPECT_EQ(json::decode<Corner>(json::Value("bottomLeft")), Corner::bottomLeft);
    EXPECT_FALSE(json::decode<Corner>(json::Value("BottomLeft")));
    EXPECT_EQ(json::encode(Corner::topRight), json::Value("topRight"));
    EXPECT_EQ(maximumCornerDistance, 400.0);
}

} // namespace
} // namespace quillory
