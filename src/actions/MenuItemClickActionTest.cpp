#include "actions/MenuItemClickAction.h"

#include "actions/testing/ClickActionTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::keysOf;
using testing::roundTripped;

const AccessibilityApp mail{"Mail", "com.apple.mail"};

std::shared_ptr<MenuItemClickAction> menuClick(std::vector<std::string> path, std::uint32_t button = 1,
                                               std::optional<AccessibilityApp> app = mail) {
    return std::make_shared<MenuItemClickAction>(std::move(path), button, 2, ModifierSet{Modifier::alt}, 40,
                                                 std::move(app));
}

TEST(MenuItemClickActionTest, roundTripKeepsHeldModifiersAndLeavesOutAbsentApps) {
    auto step = menuClick({"Share", "Mail"});
    step->setHeldModifiers({Modifier::shift});
    step->setShouldAutomaticallyLaunchApp(true);
    step->setPreviouslySelectedApp(AccessibilityApp{"Notes", "com.apple.Notes"});
    EXPECT_EQ(keysOf(step->toJson()),
              (std::vector<std::string>{"id", "waitTime", "app", "previouslySelectedApp",
                                        "shouldAutomaticallyLaunchApp", "activeModifiers", "heldModifiers",
                                        "clickNumberState", "buttonNumber", "menuItemPath"}));
    auto read = std::dynamic_pointer_cast<MenuItemClickAction>(roundTripped(step));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toJson(), step->toJson());
    EXPECT_EQ(read->heldModifiers(), (ModifierSet{Modifier::shift}));

    auto bare = menuClick({"Share"}, 1, std::nullopt);
    EXPECT_EQ(keysOf(bare->toJson()),
              (std::vector<std::string>{"id", "waitTime", "shouldAutomaticallyLaunchApp", "activeModifiers",
                                        "heldModifiers", "clickNumberState", "buttonNumber", "menuItemPath"}));
}

TEST(MenuItemClickActionTest, aRecordWithoutAppReadsAsGlobalAndACopyKeepsNoApp) {
    json::Object stored = menuClick({"Share"})->toJson();
    stored["app"] = nullptr;
    auto read = MenuItemClickAction::fromJson(stored);
    ASSERT_TRUE(read);
    EXPECT_FALSE((*read)->app());
    EXPECT_TRUE((*read)->scope().isGlobal());
    EXPECT_FALSE((*read)->copy()->app());

    stored.erase("app");
    EXPECT_TRUE(MenuItemClickAction::fromJson(stored));
    stored["app"] = json::Object{{"bundleIdentifier", "com.apple.mail"}};
    EXPECT_FALSE(MenuItemClickAction::fromJson(stored));
}

TEST(MenuItemClickActionTest, copyDropsHeldModifiersAndTheLaunchFlag) {
    auto step = menuClick({"Share", "Mail"});
    step->setHeldModifiers({Modifier::shift});
    step->setShouldAutomaticallyLaunchApp(true);
    step->setPreviouslySelectedApp(AccessibilityApp{"Notes", "com.apple.Notes"});
    auto copied = std::dynamic_pointer_cast<MenuItemClickAction>(step->copy());
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->id(), step->id());
    EXPECT_TRUE(copied->heldModifiers().empty());
    EXPECT_FALSE(copied->shouldAutomaticallyLaunchApp());
    EXPECT_EQ(copied->previouslySelectedApp(), step->previouslySelectedApp());
    EXPECT_EQ(copied->app(), mail);
    EXPECT_EQ(copied->scope(), AppScope::app(mail));
    EXPECT_EQ(copied->activeModifiers(), step->activeModifiers());
    EXPECT_EQ(copied->clickNumberState(), 2);
    EXPECT_EQ(copied->menuItemPath(), step->menuItemPath());
}

TEST(MenuItemClickActionTest, titleNamesTheButtonAndPathOnly) {
    EXPECT_EQ(menuClick({"Share", "Mail"})->title(), "right click Share > Mail in the menu");
    EXPECT_EQ(menuClick({"Open"}, 7)->title(), "click button 7 Open in the menu");
    EXPECT_EQ(menuClick({"Open"}, 2)->title(), "middle click Open in the menu");
    EXPECT_EQ(menuClick({}, 0)->title(), "click  in the menu");
}

TEST(MenuItemClickActionTest, debugTextNamesOtherButtonsByNumber) {
    EXPECT_EQ(menuClick({"Share", "Mail"})->description(),
              "<MenuItemClickAction \n\t path=Share > Mail \n\t buttonNumber=right \n\t waitTime=40>");
    EXPECT_NE(menuClick({"Open"}, 7)->description().find("buttonNumber=other (7)"), std::string::npos);
    EXPECT_NE(menuClick({"Open"}, 2)->description().find("buttonNumber=other (2)"), std::string::npos);
}

} // namespace
} // namespace quillory
