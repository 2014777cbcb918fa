#include "actions/ActivateAppAction.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(ActivateAppAction, titleNamesTheAppOrTheCurrentOne) {
    EXPECT_EQ(ActivateAppAction(AccessibilityApp{"Google Chrome", "com.google.Chrome"}, std::nullopt, 0).title(),
              "Open Chrome");
    EXPECT_EQ(ActivateAppAction(AccessibilityApp{"Notes", "com.apple.Notes"}, std::nullopt, 0).title(), "Open Notes");
    ActivateAppAction noApp(std::nullopt, std::nullopt, 0);
    EXPECT_EQ(noApp.title(), "Open the current app");
    EXPECT_TRUE(noApp.scope().isGlobal());
}

TEST(ActivateAppAction, windowKeyMustBePresentButMayBeNull) {
    ActivateAppAction step(AccessibilityApp{"Notes", "com.apple.Notes"}, std::nullopt, 3);
    step.setPreviouslySelectedApp(AccessibilityApp{"Mail", "com.apple.mail"});
    auto object = step.toJson();
    std::vector<std::string> keys;
    for (const auto& entry : object) keys.emplace_back(entry.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "waitTime", "app", "shouldAutomaticallyLaunchApp", "window"}));
    EXPECT_TRUE(object.at("window").is_null());

    object["previouslySelectedApp"] = json::Object{{"localizedName", "Mail"}, {"bundleIdentifier", "com.apple.mail"}};
    auto back = ActivateAppAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_FALSE((*back)->window());
    EXPECT_FALSE((*back)->previouslySelectedApp());

    auto withWindow = object;
    withWindow["window"] = *json::parse(R"({"title":"Inbox","frame":[[0,0],[10,10]],"id":7})");
    auto windowed = ActivateAppAction::fromJson(withWindow);
    ASSERT_TRUE(windowed);
    EXPECT_EQ((*windowed)->window()->id, 7);

    auto noWindow = object;
    noWindow.erase("window");
    EXPECT_FALSE(ActivateAppAction::fromJson(noWindow));
    auto badWindow = object;
    badWindow["window"] = "Inbox";
    EXPECT_FALSE(ActivateAppAction::fromJson(badWindow));
}

TEST(ActivateAppAction, copyKeepsThePreviousAppInMemoryOnly) {
    ActivateAppAction step(std::nullopt, AccessibilityWindow{"Inbox", std::nullopt, {}, 7}, 3);
    step.setPreviouslySelectedApp(AccessibilityApp{"Mail", "com.apple.mail"});
    auto copy = std::dynamic_pointer_cast<ActivateAppAction>(step.copy());
    EXPECT_EQ(copy->previouslySelectedApp(), step.previouslySelectedApp());
    EXPECT_FALSE(copy->app());
    EXPECT_EQ(copy->window(), step.window());
    EXPECT_FALSE(copy->toJson().contains("previouslySelectedApp"));
}

} // namespace
} // namespace quillory
