#include "actions/BrowserMenuItemClickAction.h"

#include "actions/testing/ClickActionTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::keysOf;
using testing::roundTripped;

std::shared_ptr<BrowserMenuItemClickAction> choice(std::vector<std::string> path,
                                                   ExtensionSupportedBrowser browser = ExtensionSupportedBrowser::chrome) {
    auto step = std::make_shared<BrowserMenuItemClickAction>();
    step->setOriginatingBrowser(browser);
    step->setMenuItemPath(std::move(path));
    step->setWaitTime(120);
    return step;
}

TEST(BrowserMenuItemClickActionTest, storedFormLeavesOutAnAbsentPreviouslySelectedApp) {
    auto step = choice({"Size", "Large"});
    EXPECT_EQ(keysOf(step->toJson()),
              (std::vector<std::string>{"id", "originatingBrowser", "menuItemPath", "waitTime",
                                        "shouldAutomaticallyLaunchApp"}));
    step->setPreviouslySelectedApp(AccessibilityApp{"Mail", "com.apple.mail"});
    step->setShouldAutomaticallyLaunchApp(true);
    EXPECT_EQ(keysOf(step->toJson()),
              (std::vector<std::string>{"id", "originatingBrowser", "menuItemPath", "waitTime",
                                        "previouslySelectedApp", "shouldAutomaticallyLaunchApp"}));
    auto read = roundTripped(step);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toJson(), step->toJson());
}

TEST(BrowserMenuItemClickActionTest, rejectsAMalformedPreviouslySelectedAppOrAMissingLaunchFlag) {
    json::Object stored = choice({"A"})->toJson();
    stored["previouslySelectedApp"] = json::Object{{"localizedName", "Mail"}};
    EXPECT_FALSE(BrowserMenuItemClickAction::fromJson(stored));
    stored["previouslySelectedApp"] = nullptr;
    EXPECT_TRUE(BrowserMenuItemClickAction::fromJson(stored));
    stored.erase("shouldAutomaticallyLaunchApp");
    EXPECT_FALSE(BrowserMenuItemClickAction::fromJson(stored));
}

TEST(BrowserMenuItemClickActionTest, copyCarriesNoPreviouslySelectedApp) {
    auto step = choice({"Size", "Large"}, ExtensionSupportedBrowser::firefox);
    step->setPreviouslySelectedApp(AccessibilityApp{"Mail", "com.apple.mail"});
    step->setShouldAutomaticallyLaunchApp(true);
    auto copied = std::dynamic_pointer_cast<BrowserMenuItemClickAction>(step->copy());
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->id(), step->id());
    EXPECT_FALSE(copied->previouslySelectedApp());
    EXPECT_FALSE(copied->shouldAutomaticallyLaunchApp());
    EXPECT_EQ(copied->menuItemPath(), step->menuItemPath());
    EXPECT_EQ(copied->waitTime(), 120u);
    EXPECT_EQ(copied->originatingBrowser(), ExtensionSupportedBrowser::firefox);
}

TEST(BrowserMenuItemClickActionTest, firefoxIsBothTheApplicationAndTheScope) {
    auto step = choice({"A"}, ExtensionSupportedBrowser::firefox);
    const AccessibilityApp firefox{"Firefox", "org.mozilla.firefox"};
    EXPECT_EQ(step->app(), firefox);
    EXPECT_EQ(step->scope(), AppScope::app(firefox));
}

TEST(BrowserMenuItemClickActionTest, titleAndDebugText) {
    EXPECT_EQ(choice({"Size", "Large"})->title(), "Click \"Size > Large\" in the menu");
    EXPECT_EQ(choice({})->title(), "Click \"\" in the menu");
    EXPECT_EQ(choice({"Size", "Large"})->description(),
              "<BrowserMenuItemClickAction \n\t path='Size > Large' \n\t waitTime=120>");
}

} // namespace
} // namespace quillory
