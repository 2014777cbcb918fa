#include "actions/MenuBarItemSelectAction.h"

#include "actions/testing/ClickActionTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::keysOf;
using testing::roundTripped;

const AccessibilityApp mail{"Mail", "com.apple.mail"};

TopLevelMenuBarItemHandle item(std::optional<AttributeIdentifier> identifier, bool isExtra = false) {
    return TopLevelMenuBarItemHandle{std::move(identifier), isExtra};
}

std::shared_ptr<MenuBarItemSelectAction> menuBarChoice(TopLevelMenuBarItemHandle handle, std::vector<std::string> path,
                                                       std::optional<AccessibilityApp> app = mail,
                                                       ModifierSet modifiers = {}) {
    return std::make_shared<MenuBarItemSelectAction>(std::move(handle), std::move(path),
                                                     MenuItemClickTargetStrategy::toggleableWordSuffix,
                                                     std::move(modifiers), 60, std::move(app));
}

TEST(MenuBarItemSelectActionTest, storedFormWritesEightKeysWithNullForNoApp) {
    auto step = menuBarChoice(item(AttributeIdentifier{"AXTitle", "File"}), {"Export", "Save"}, std::nullopt);
    step->setShouldAutomaticallyLaunchApp(true);
    const json::Object stored = step->toJson();
    EXPECT_EQ(keysOf(stored), (std::vector<std::string>{"id", "topLevelMenuBarItemHandle", "menuItemPath",
                                                         "clickTargetStrategy", "activeModifiers", "waitTime", "app",
                                                         "shouldAutomaticallyLaunchApp"}));
    EXPECT_TRUE(stored.at("app").is_null());
    auto read = std::dynamic_pointer_cast<MenuBarItemSelectAction>(roundTripped(step));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toJson(), stored);
    EXPECT_TRUE(read->shouldAutomaticallyLaunchApp());
    EXPECT_EQ(read->clickTargetStrategy(), MenuItemClickTargetStrategy::toggleableWordSuffix);
}

TEST(MenuBarItemSelectActionTest, readingRejectsMissingFlagsAndUnknownStrategiesButNotABadApp) {
    json::Object stored = menuBarChoice(item(std::nullopt), {"Save"})->toJson();
    stored["app"] = json::Array{1};
    auto read = MenuBarItemSelectAction::fromJson(stored);
    ASSERT_TRUE(read);
    EXPECT_FALSE((*read)->app());
    EXPECT_FALSE((*read)->previouslySelectedApp());

    json::Object unknown = stored;
    unknown["clickTargetStrategy"] = "fuzzy";
    EXPECT_FALSE(MenuBarItemSelectAction::fromJson(unknown));
    stored.erase("shouldAutomaticallyLaunchApp");
    EXPECT_FALSE(MenuBarItemSelectAction::fromJson(stored));
}

TEST(MenuBarItemSelectActionTest, titleCases) {
    struct Case {
        TopLevelMenuBarItemHandle handle;
        std::vector<std::string> path;
        std::optional<AccessibilityApp> app;
        ModifierSet modifiers;
        std::string title;
    };
    for (const Case& c : {
             Case{item(AttributeIdentifier{"AXTitle", "File"}), {"Export", "Save"}, mail, {}, "Click File > Export > Save"},
             Case{item(AttributeIdentifier{"AXTitle", "File"}), {"Export"}, mail, {Modifier::alt},
                  "Alt+click File > Export"},
             Case{item(AttributeIdentifier{"AXTitle", ""}), {"Export", "Save"}, std::nullopt, {}, "Click Export > Save"},
             Case{item(std::nullopt), {}, std::nullopt, {}, "Click "},
             Case{item(std::nullopt), {"Export", "Save"}, mail, {},
                  "In the \"Mail\" menu bar item, click Export > Save"},
             Case{item(AttributeIdentifier{"AXDescription", ""}, true), {"Wi-Fi"},
                  AccessibilityApp{"Google Chrome", "com.google.Chrome"}, {Modifier::alt},
                  "In the \"Chrome\" menu bar item, Alt+click Wi-Fi"},
         })
        EXPECT_EQ(menuBarChoice(c.handle, c.path, c.app, c.modifiers)->title(), c.title);
}

TEST(MenuBarItemSelectActionTest, theAppleMenuBelongsToNoApplication) {
    const AccessibilityApp appleMenu = AccessibilityApp::appleMenuBar(platform::defaultBundleIdentifier);
    EXPECT_EQ(appleMenu.bundleIdentifier, "com.quillory.AppleMenuBarFauxApp");
    EXPECT_EQ(menuBarChoice(item(AttributeIdentifier{"AXTitle", "Apple"}), {"About This Mac"})->scope(),
              AppScope::app(appleMenu));
    EXPECT_EQ(menuBarChoice(item(AttributeIdentifier{"AXTitle", "Apple"}), {"About"}, std::nullopt)->scope(),
              AppScope::app(appleMenu));
    // A menu extra titled Apple, or another attribute, is an ordinary item.
    EXPECT_EQ(menuBarChoice(item(AttributeIdentifier{"AXTitle", "Apple"}, true), {"X"})->scope(), AppScope::app(mail));
    EXPECT_TRUE(menuBarChoice(item(AttributeIdentifier{"AXTitle", "Apple"}, true), {"X"}, std::nullopt)->scope().isGlobal());
    EXPECT_EQ(menuBarChoice(item(AttributeIdentifier{"AXDescription", "Apple"}), {"X"})->scope(), AppScope::app(mail));

    auto own = std::make_shared<MenuBarItemSelectAction>(item(AttributeIdentifier{"AXTitle", "Apple"}),
                                                         std::vector<std::string>{"About"},
                                                         MenuItemClickTargetStrategy::exactMatch, ModifierSet{}, 0,
                                                         std::nullopt, "org.example.Tool");
    EXPECT_EQ(own->copy()->scope(), AppScope::app(AccessibilityApp::appleMenuBar("org.example.Tool")));
}

TEST(MenuBarItemSelectActionTest, copyKeepsAnAbsentAppAndTheCurrentStrategy) {
    json::Object stored = menuBarChoice(item(std::nullopt), {"Save"})->toJson();
    stored["app"] = nullptr;
    stored["shouldAutomaticallyLaunchApp"] = true;
    auto read = MenuBarItemSelectAction::fromJson(stored);
    ASSERT_TRUE(read);
    (*read)->setClickTargetStrategy(MenuItemClickTargetStrategy::exactMatch);
    (*read)->setPreviouslySelectedApp(mail);
    auto copied = std::dynamic_pointer_cast<MenuBarItemSelectAction>((*read)->copy());
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->id(), (*read)->id());
    EXPECT_FALSE(copied->app());
    EXPECT_FALSE(copied->shouldAutomaticallyLaunchApp());
    EXPECT_EQ(copied->previouslySelectedApp(), mail);
    EXPECT_EQ(copied->clickTargetStrategy(), MenuItemClickTargetStrategy::exactMatch);
}

TEST(MenuBarItemSelectActionTest, toggleWordLastTitle) {
    const auto last = [](std::vector<std::string> path) {
        return menuBarChoice(item(std::nullopt), std::move(path))->toggleableWordLastMenuItemPathElement();
    };
    EXPECT_EQ(last({"View", "Mute Tab"}), "Mute/Unmute Tab");
    EXPECT_EQ(last({"Unmute Tab"}), "Mute/Unmute Tab");
    EXPECT_EQ(last({"Save"}), "");
    EXPECT_EQ(last({}), "");
}

TEST(MenuBarItemSelectActionTest, debugText) {
    auto step = menuBarChoice(item(AttributeIdentifier{"AXTitle", "File"}), {"Export", "Save"}, mail,
                              {Modifier::shift, Modifier::command});
    EXPECT_EQ(step->description(),
              "<MenuBarItemSelectAction \n\t topLevelMenuBarItemHandle=TopLevelMenuBarItemHandle(attributeIdentifier: "
              "Optional(AttributeIdentifier(attribute: \"AXTitle\", value: \"File\")), isExtra: false)"
              " \n\t path='Export > Save' \n\t clickTargetStrategy=toggleableWordSuffix"
              " \n\t activeModifiers=[shift, command] \n\t waitTime=60>");
}

} // namespace
} // namespace quillory
