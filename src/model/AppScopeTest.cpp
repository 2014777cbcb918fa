#include "model/AppScope.h"

#include "model/Action.h"

#include <boost/url/parse.hpp>

#include <gtest/gtest.h>

namespace quillory {
namespace {

json::Value parsed(std::string_view text) { return *json::parse(text); }

TEST(AppScope, storedFormsWriteOnlyTheCaseKeys) {
    EXPECT_EQ(json::serialize(AppScope::global().toJson()), R"({"type":"global"})");
    EXPECT_EQ(json::serialize(AppScope::website("github.com").toJson()),
              R"({"type":"website","websiteDomain":"github.com"})");
    EXPECT_EQ(json::serialize(AppScope::app({"Notes", "com.example.notes"}).toJson()),
              R"({"type":"app","accessibilityApp":{"localizedName":"Notes","bundleIdentifier":"com.example.notes"}})");
}

TEST(AppScope, readingIgnoresOtherCasesKeysAndRejectsMissingPayloads) {
    EXPECT_EQ(AppScope::fromJson(parsed(R"({"type":"global"})")), AppScope::global());
    EXPECT_EQ(AppScope::fromJson(parsed(R"({"type":"global","websiteDomain":"x.com"})")), AppScope::global());
    EXPECT_EQ(AppScope::fromJson(parsed(R"({"type":"website","websiteDomain":"x.com","accessibilityApp":5})")),
              AppScope::website("x.com"));
    for (auto bad : {R"({"type":"app"})", R"({"type":"website"})", R"({"type":"anywhere"})", R"({})",
                     R"({"type":"app","accessibilityApp":{"localizedName":"Notes"}})",
                     R"({"type":"website","websiteDomain":3})"})
        EXPECT_FALSE(AppScope::fromJson(parsed(bad))) << bad;
}

TEST(AppScope, equalityAndHashFollowIdentity) {
    auto chrome = AppScope::app({"Chrome", "com.google.Chrome"});
    auto googleChrome = AppScope::app({"Google Chrome", "com.google.Chrome"});
    EXPECT_EQ(chrome, googleChrome);
    EXPECT_EQ(chrome.hash(), googleChrome.hash());
    EXPECT_NE(AppScope::website("GitHub.com"), AppScope::website("github.com"));
    EXPECT_NE(AppScope::website("com.google.Chrome"), chrome);
    EXPECT_EQ(AppScope::global(), AppScope());
}

TEST(AppScope, userVisibleDescriptions) {
    EXPECT_EQ(AppScope::app({"Google Chrome", "com.google.Chrome"}).userVisibleDescription(), "in Chrome");
    EXPECT_EQ(AppScope::app(AccessibilityApp::menuBar()).userVisibleDescription(), "in the menu bar");
    EXPECT_EQ(AppScope::app(AccessibilityApp::appleMenuBar("com.quillory.Quillory")).userVisibleDescription(),
              "in the menu bar");
    EXPECT_EQ(AppScope::website("github.com").userVisibleDescription(), "on GitHub");
    EXPECT_EQ(AppScope::website("mail.google.com").userVisibleDescription(), "on Gmail");
    EXPECT_EQ(AppScope::website("google.com").userVisibleDescription(), "on google.com");
    EXPECT_EQ(AppScope::website("www.github.com").userVisibleDescription(), "on www.github.com");
    EXPECT_EQ(AppScope::global().userVisibleDescription(), "anywhere");
}

TEST(AppScope, tabRule) {
    struct Case {
        const char* url;
        AppScope expected;
    };
    const auto chrome = AppScope::app({"Chrome", "com.google.Chrome"});
    const Case cases[] = {
        {"https://www.github.com/quillory", AppScope::website("github.com")},
        {"https://www2.example.com/", AppScope::website("www2.example.com")},
        {"https://wwwexample.com/", AppScope::website("wwwexample.com")},
        {"https://WWW.example.com/", AppScope::website("WWW.example.com")},
        {"https://news.ycombinator.com/item?id=1", AppScope::website("news.ycombinator.com")},
        {"about:blank", chrome},
        {"file:///tmp/page.html", chrome},
    };
    for (const auto& c : cases) {
        auto url = boost::urls::parse_uri(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(tabRuleScope(*url, ExtensionSupportedBrowser::chrome), c.expected) << c.url;
    }
    auto blank = boost::urls::parse_uri("about:blank");
    EXPECT_EQ(tabRuleScope(*blank, ExtensionSupportedBrowser::firefox), AppScope::app({"Firefox", "org.mozilla.firefox"}));
    EXPECT_EQ(dockRuleScope(), AppScope::app({"Dock", "com.apple.dock"}));
    EXPECT_EQ(appRuleScope(std::nullopt), AppScope::global());
}

} // namespace
} // namespace quillory
