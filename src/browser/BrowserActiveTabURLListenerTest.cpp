#include "browser/BrowserActiveTabURLListener.h"

#include "browser/testing/RequestClientTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using B = ExtensionSupportedBrowser;

class BrowserActiveTabURLListenerTest : public ::testing::Test, protected testing::RequestClientHarness {
protected:
    void tabChanged(std::string_view browser, std::string_view newURL) {
        extensionPosts(R"({"eventType": "activeTabURLChanged", "browserEvent": {"browserName": ")" +
                       std::string(browser) + R"(", "newURL": )" + std::string(newURL) + "}}");
    }
    void answerCurrentTab(std::uint16_t port, std::string_view tabURL) {
        const auto id = lastRequestID(port);
        acknowledge(id);
        extensionPosts(R"({"requestID": )" + std::to_string(id) + R"(, "tabID": 1, "tabURL": )" +
                       std::string(tabURL) + "}");
        loop.runUntilIdle();
    }
    std::string address(B browser) const {
        auto url = table.activeTabURL(browser);
        return url ? std::string(url->buffer()) : "none";
    }

    BrowserEventListener events{webServer};
    BrowserActiveTabURLListener table{client, events, loop};
};

TEST_F(BrowserActiveTabURLListenerTest, fillsFromTheStartUpAnswersAndFollowsTheEvents) {
    EXPECT_EQ(address(B::chrome), "none");
    table.start();
    EXPECT_TRUE(table.browserToActiveTabURLMap().empty());
    answerCurrentTab(firefoxPort, R"("https://mozilla.example/")");
    answerCurrentTab(chromePort, R"("https://example.org/a")");
    EXPECT_EQ(address(B::chrome), "https://example.org/a");
    EXPECT_EQ(address(B::firefox), "https://mozilla.example/");

    tabChanged("firefox", "null");
    EXPECT_EQ(address(B::firefox), "none");
    EXPECT_TRUE(table.browserToActiveTabURLMap().contains(B::firefox));
    EXPECT_EQ(address(B::chrome), "https://example.org/a");
    // Which addresses count for a website scope is the hotkey recognizer's choice; the table keeps them all.
    tabChanged("chrome", R"("file:///tmp/page.html")");
    EXPECT_EQ(address(B::chrome), "file:///tmp/page.html");
}

TEST_F(BrowserActiveTabURLListenerTest, aBrowserWithoutItsExtensionStaysAbsentUntilItsFirstEventAndNothingIsLogged) {
    removePort(B::chrome);
    table.start();
    loop.advance(3000ms);
    loop.runUntilIdle();
    EXPECT_FALSE(table.browserToActiveTabURLMap().contains(B::chrome));
    EXPECT_TRUE(log.snapshot().empty());
    tabChanged("chrome", R"("https://example.org/b")");
    EXPECT_EQ(address(B::chrome), "https://example.org/b");
}

TEST_F(BrowserActiveTabURLListenerTest, aStartUpAnswerNeverReplacesANewerEvent) {
    table.start();
    tabChanged("chrome", R"("https://example.org/x")");
    answerCurrentTab(chromePort, R"("https://example.org/y")");
    EXPECT_EQ(address(B::chrome), "https://example.org/x");
}

} // namespace
} // namespace quillory
