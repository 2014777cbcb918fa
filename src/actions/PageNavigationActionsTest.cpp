#include "actions/NewTabNavigationAction.h"
#include "actions/WaitForPageLoadsAction.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

const AccessibilityApp chrome = applicationOf(ExtensionSupportedBrowser::chrome);
const AccessibilityApp firefox = applicationOf(ExtensionSupportedBrowser::firefox);

NewTabNavigationAction openTab(std::string url, std::optional<std::string> pageTitle = std::nullopt) {
    return NewTabNavigationAction(firefox, std::move(url), std::move(pageTitle), std::nullopt, 0);
}

TEST(NewTabNavigationAction, scopeIsTheSiteOrChrome) {
    EXPECT_EQ(openTab("https://www.example.com/a").scope(), AppScope::website("example.com"));
    EXPECT_EQ(openTab("https://wwwexample.com/").scope(), AppScope::website("wwwexample.com"));
    // Even for a Firefox step.
    EXPECT_EQ(openTab("not a url").scope(), AppScope::app(chrome));
}

TEST(NewTabNavigationAction, titleAndDescriptionFallBackToTheAddress) {
    auto untitled = openTab("https://example.com/");
    EXPECT_EQ(untitled.title(), "Open https://example.com/ in a new tab");
    EXPECT_EQ(untitled.description(),
              "<NewTabNavigationAction \n\t url=https://example.com/ \n\t title=none \n\t waitTime=0>");
    EXPECT_EQ(openTab("https://example.com/", "Example").title(), "Open Example in a new tab");
    EXPECT_EQ(untitled.previouslySelectedApp(), firefox);
}

TEST(NewTabNavigationAction, readingPutsChromeInPlaceOfAMissingBrowser) {
    auto step = openTab("https://example.com/", "Example");
    auto object = step.toJson();
    EXPECT_EQ(json::serialize(object),
              R"({"id":")" + step.id().string() +
                  R"(","app":{"localizedName":"Firefox","bundleIdentifier":"org.mozilla.firefox"},)"
                  R"("previouslySelectedApp":{"localizedName":"Firefox","bundleIdentifier":"org.mozilla.firefox"},)"
                  R"("urlString":"https://example.com/","title":"Example","favIconURL":null,"waitTime":0,)"
                  R"("shouldAutomaticallyLaunchApp":false})");
    object["app"] = nullptr;
    object.erase("previouslySelectedApp");
    object["title"] = 5;
    auto back = NewTabNavigationAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)->app(), chrome);
    EXPECT_EQ((*back)->previouslySelectedApp(), chrome);
    EXPECT_FALSE((*back)->pageTitle());
    object.erase("urlString");
    EXPECT_FALSE(NewTabNavigationAction::fromJson(object));
}

TEST(WaitForPageLoadsAction, omitsAbsentKeysAndRejectsMalformedOnes) {
    WaitForPageLoadsAction step(std::nullopt, {}, std::nullopt, 0);
    step.setPreviouslySelectedApp(std::nullopt);
    auto object = step.toJson();
    EXPECT_EQ(json::serialize(object), R"({"id":")" + step.id().string() +
                                           R"(","waitTime":0,"shouldAutomaticallyLaunchApp":false,"pageLoadURLsToWaitFor":[]})");
    auto back = WaitForPageLoadsAction::fromJson(object);
    ASSERT_TRUE(back);
    EXPECT_FALSE((*back)->pageLoadWaitTime());
    EXPECT_FALSE((*back)->previouslySelectedApp());
    EXPECT_EQ((*back)->scope(), AppScope::app(chrome));

    for (auto [key, value] : std::initializer_list<std::pair<const char*, json::Value>>{
             {"app", "Chrome"}, {"pageLoadWaitTime", -1}, {"pageLoadWaitTime", 1.5}, {"pageLoadURLsToWaitFor", "x"}}) {
        auto bad = object;
        bad[key] = value;
        EXPECT_FALSE(WaitForPageLoadsAction::fromJson(bad)) << key << " " << json::serialize(value);
    }
}

TEST(WaitForPageLoadsAction, scopeAndCopy) {
    WaitForPageLoadsAction step(firefox, {boost::urls::url("https://www.example.com/next")}, 900, 0);
    step.setPreviouslySelectedApp(firefox);
    EXPECT_EQ(step.scope(), AppScope::website("example.com"));
    EXPECT_EQ(WaitForPageLoadsAction(firefox, {boost::urls::url("about:blank")}, std::nullopt, 0).scope(),
              AppScope::app(firefox));
    EXPECT_EQ(step.description(), "<WaitForPageLoadsAction \n\t waitTime=0 \n\t pageLoadURLsToWaitFor=1>");
    auto copy = std::dynamic_pointer_cast<WaitForPageLoadsAction>(step.copy());
    EXPECT_EQ(copy->previouslySelectedApp(), chrome);
    EXPECT_EQ(copy->pageLoadWaitTime(), 900u);
    EXPECT_EQ(copy->observable(), nullptr);
}

} // namespace
} // namespace quillory
