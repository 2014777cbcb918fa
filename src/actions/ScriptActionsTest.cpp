#include "actions/ExecuteAppleScriptAction.h"
#include "actions/ExecuteAppleShortcutAction.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

const AccessibilityApp notes{"Notes", "com.apple.Notes"};

TEST(ExecuteAppleScriptAction, sourceIsStoredButNeverDescribed) {
    ExecuteAppleScriptAction step(5, "");
    EXPECT_EQ(step.title(), "Execute AppleScript");
    auto object = step.toJson();
    EXPECT_EQ(json::serialize(object), R"({"id":")" + step.id().string() +
                                           R"(","waitTime":5,"scriptText":"","shouldAutomaticallyLaunchApp":false})");
    object["app"] = notes.toJson();
    auto back = ExecuteAppleScriptAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)->scriptText(), "");
    EXPECT_FALSE((*back)->app());
    object.erase("scriptText");
    EXPECT_FALSE(ExecuteAppleScriptAction::fromJson(object));

    ExecuteAppleScriptAction secret(0, "do shell script \"echo hunter2\"");
    EXPECT_EQ(secret.description(), "<ExecuteAppleScriptAction waitTime=0>");
}

TEST(ExecuteAppleShortcutAction, nameIsOptionalAndReadLeniently) {
    ExecuteAppleShortcutAction unnamed(0, std::nullopt);
    EXPECT_EQ(unnamed.title(), "Run an Apple Shortcut");
    EXPECT_EQ(unnamed.description(), "<ExecuteAppleShortcutAction waitTime=0 shortcutName=nil>");
    EXPECT_EQ(ExecuteAppleShortcutAction(3, "Resize").description(),
              "<ExecuteAppleShortcutAction waitTime=3 shortcutName=Optional(\"Resize\")>");
    auto object = unnamed.toJson();
    EXPECT_TRUE(object.at("shortcutName").is_null());
    for (json::Value name : {json::Value(nullptr), json::Value(42)}) {
        object["shortcutName"] = name;
        auto read = ExecuteAppleShortcutAction::fromJson(object);
        ASSERT_TRUE(read);
        EXPECT_FALSE((*read)->shortcutName());
    }
    object.erase("shortcutName");
    ASSERT_TRUE(ExecuteAppleShortcutAction::fromJson(object));
    object.erase("shouldAutomaticallyLaunchApp");
    EXPECT_FALSE(ExecuteAppleShortcutAction::fromJson(object));
}

TEST(ScriptActions, previousAppSurvivesACopyButNotJson) {
    ExecuteAppleShortcutAction shortcut(0, "Resize");
    ExecuteAppleScriptAction script(0, "beep");
    for (Action* step : std::initializer_list<Action*>{&shortcut, &script}) {
        step->setPreviouslySelectedApp(notes);
        EXPECT_EQ(step->copy()->previouslySelectedApp(), notes);
        EXPECT_FALSE(step->toJson().contains("previouslySelectedApp"));
        EXPECT_TRUE(step->scope().isGlobal());
    }
}

} // namespace
} // namespace quillory
