#include "browser/BrowserPageEvents.h"

#include "browser/BrowserMessage.h"
#include "browser/testing/BrowserTesting.h"
#include "core/LocaleSettings.h"
#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

BrowserEventPtr decodeEvent(const char* fixture, const std::function<void(json::Object&)>& change = {}) {
    ManualRunLoop loop;
    auto body = testing::messageFixture(fixture);
    if (change) change(body["browserEvent"].as_object());
    auto message = decodeBrowserEventMessage(body, loop);
    EXPECT_TRUE(message) << fixture;
    return message ? message->browserEvent : nullptr;
}

TEST(BrowserPageEvents, propertiesOfEveryRecord) {
    struct Case {
        const char* fixture;
        EventProperties expected;
    };
    const Case cases[] = {
        {"navigationStarted.json",
         {{"url", "https://example.com/page"}, {"tabID", "12"}, {"eventType", "navigationStarted"}}},
        {"navigationCommitted.json",
         {{"url", "https://example.com/page"}, {"tabID", "12"}, {"eventType", "navigationCommitted"}}},
        {"navigationErrorOccurred.json",
         {{"url", "https://example.com/page"}, {"tabID", "12"}, {"eventType", "navigationErrorOccurred"}}},
        {"domContentLoaded.json",
         {{"url", "https://example.com/page"}, {"tabID", "12"}, {"eventType", "domContentLoaded"}, {"title", "Example"}}},
        {"downloadStarted.json", {{"numCurrentDownloads", "1"}}},
        {"downloadEnded.json", {{"numCurrentDownloads", "0"}}},
        {"identificationStrategyChanged.json", {{"newStrategy", "grandparentStructure"}}},
        {"activeTabURLChanged.json", {{"newURL", "https://example.org/"}}},
        {"abort.json", {}},
        {"startup.json", {}},
        {"tabTitleUpdated.json", {{"tabId", "12"}, {"title", "New title"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeEvent(c.fixture)->properties(), c.expected) << c.fixture;
}

TEST(BrowserPageEvents, absentTextsShowAsNone) {
    auto loaded = decodeEvent("domContentLoaded.json", [](json::Object& o) { o.erase("title"); });
    EXPECT_EQ(loaded->properties().back().second, "none");
    auto title = decodeEvent("tabTitleUpdated.json", [](json::Object& o) { o["title"] = nullptr; });
    EXPECT_EQ(title->properties().back().second, "none");
}

TEST(BrowserPageEvents, descriptionOfARecordWithoutEntriesEndsWithTheSeparator) {
    LocaleSettings locale;
    const auto text = decodeEvent("abort.json")->description(locale);
    EXPECT_TRUE(text.starts_with("<BrowserAbortEvent \n\t timestamp=")) << text;
    EXPECT_TRUE(text.ends_with(" \n\t >")) << text;
}

TEST(BrowserPageEvents, activeTabEventFallsBackToChromeAndNoAddress) {
    struct Case {
        std::function<void(json::Object&)> change;
        std::string browserName;
        ExtensionSupportedBrowser browser;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {[](json::Object& o) { o.clear(); }, "chrome", ExtensionSupportedBrowser::chrome, std::nullopt},
        {[](json::Object& o) { o["browserName"] = "Firefox"; }, "Firefox", ExtensionSupportedBrowser::chrome,
         "https://example.org/"},
        {[](json::Object&) {}, "firefox", ExtensionSupportedBrowser::firefox, "https://example.org/"},
        {[](json::Object& o) { o["newURL"] = ""; }, "firefox", ExtensionSupportedBrowser::firefox, std::nullopt},
        {[](json::Object& o) { o["newURL"] = "not a url"; }, "firefox", ExtensionSupportedBrowser::firefox, std::nullopt},
    };
    for (const auto& c : cases) {
        auto event = std::dynamic_pointer_cast<BrowserActiveTabURLChangedEvent>(decodeEvent("activeTabURLChanged.json", c.change));
        ASSERT_TRUE(event);
        EXPECT_EQ(event->browserName, c.browserName);
        EXPECT_EQ(event->browser, c.browser);
        EXPECT_EQ(event->newURL ? std::optional<std::string>(event->newURL->buffer()) : std::nullopt, c.url);
    }
    auto empty = decodeEvent("activeTabURLChanged.json", [](json::Object& o) { o.clear(); });
    EXPECT_EQ(empty->properties(), (EventProperties{{"newURL", "none"}}));
}

TEST(BrowserPageEvents, fieldsAsSent) {
    auto loaded = std::dynamic_pointer_cast<BrowserDOMContentLoadedEvent>(
        decodeEvent("domContentLoaded.json", [](json::Object& o) { o["favIconUrl"] = "not a url"; }));
    EXPECT_EQ(loaded->favIconUrl, "not a url");
    EXPECT_EQ(loaded->tabID, 12);
    auto strategy = std::dynamic_pointer_cast<IdentificationStrategyChangedEvent>(decodeEvent("identificationStrategyChanged.json"));
    EXPECT_EQ(strategy->actionID.string(), "5A0C8E5E-1B53-4C1B-9E0A-3F1C2D4B6A7E");
    auto download = std::dynamic_pointer_cast<BrowserDownloadStartedEvent>(
        decodeEvent("downloadStarted.json", [](json::Object& o) { o["numCurrentDownloads"] = -1; }));
    EXPECT_EQ(download->numCurrentDownloads, -1);
}

TEST(BrowserPageEvents, newTabNavigationParsesItsFavicon) {
    const auto url = platform::Url("https://example.com/");
    NewTabNavigationEvent withIcon({}, ExtensionSupportedBrowser::firefox, url, "Home", "https://example.com/i.png");
    EXPECT_EQ(withIcon.favIconUrl->buffer(), "https://example.com/i.png");
    NewTabNavigationEvent badIcon({}, ExtensionSupportedBrowser::chrome, url, std::nullopt, "not a url");
    EXPECT_FALSE(badIcon.favIconUrl);
    EXPECT_EQ(badIcon.properties(), (EventProperties{{"url", "https://example.com/"}, {"title", "none"}}));
}

} // namespace
} // namespace quillory
