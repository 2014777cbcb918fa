#include "browser/BrowserMessage.h"

#include "browser/BrowserClickEvents.h"
#include "browser/BrowserKeystrokeEvent.h"
#include "browser/BrowserPageEvents.h"
#include "browser/testing/BrowserTesting.h"
#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>

namespace quillory {
namespace {

using testing::messageFixture;
using Change = std::function<void(json::Object& event)>;

constexpr std::array<const char*, 10> kindNames{
    "BrowserEventMessage",   "AckResponse",          "ElementBoundsResponse", "ClickPointResponse",
    "NewTabNavigationResponse", "CurrentTabResponse", "SiblingHandleResponse", "PingResponse",
    "VersionInfoResponse",   "BrowserRequestError"};

// The record type for an event message, the kind's name for the others, "undecodable" for none.
std::string kindOf(const json::Object& body, const Clock& clock) {
    auto decoded = decodeBrowserMessage(json::serialize(body), clock);
    if (!decoded) return "undecodable";
    if (auto* event = std::get_if<BrowserEventMessage>(&*decoded)) return event->browserEvent->typeName();
    return kindNames[decoded->index()];
}

json::Object changedEvent(const char* fixture, const Change& change) {
    auto body = messageFixture(fixture);
    if (change) change(body["browserEvent"].as_object());
    return body;
}

Change set(const char* key, json::Value value) {
    return [key, value](json::Object& o) { o[key] = value; };
}
Change erase(const char* key) {
    return [key](json::Object& o) { o.erase(key); };
}
Change setTab(const char* key, json::Value value) {
    return [key, value](json::Object& o) { o["browserTabInfo"].as_object()[key] = value; };
}
Change eraseTab(const char* key) {
    return [key](json::Object& o) { o["browserTabInfo"].as_object().erase(key); };
}

struct EventCase {
    const char* what;
    const char* fixture;
    Change change;
    const char* expected; // record type, or "undecodable"
};

class BrowserMessageTest : public ::testing::Test {
protected:
    ManualRunLoop loop;
};

TEST_F(BrowserMessageTest, everyFixtureDecodesAsItsKind) {
    const std::map<std::string, std::string> expected{
        {"click-structural.json", "BrowserClickStructuralNodeEvent"},
        {"click-input.json", "BrowserClickInputNodeEvent"},
        {"click-anchor.json", "BrowserClickAnchorNodeEvent"},
        {"keystroke.json", "BrowserKeystrokeEvent"},
        {"navigationStarted.json", "BrowserNavigationStartedEvent"},
        {"navigationCommitted.json", "BrowserNavigationCommittedEvent"},
        {"navigationErrorOccurred.json", "BrowserNavigationErrorOccurredEvent"},
        {"domContentLoaded.json", "BrowserDOMContentLoadedEvent"},
        {"downloadStarted.json", "BrowserDownloadStartedEvent"},
        {"downloadEnded.json", "BrowserDownloadEndedEvent"},
        {"identificationStrategyChanged.json", "IdentificationStrategyChangedEvent"},
        {"activeTabURLChanged.json", "BrowserActiveTabURLChangedEvent"},
        {"abort.json", "BrowserAbortEvent"},
        {"startup.json", "BrowserStartupEvent"},
        {"tabTitleUpdated.json", "BrowserTabTitleUpdatedEvent"},
        {"ack.json", "AckResponse"},
        {"ping.json", "PingResponse"},
        {"versionInfo.json", "VersionInfoResponse"},
        {"currentTab.json", "CurrentTabResponse"},
        {"elementBounds.json", "ElementBoundsResponse"},
        {"clickPoint.json", "ClickPointResponse"},
        {"siblingHandles.json", "SiblingHandleResponse"},
        {"newTabNavigation.json", "NewTabNavigationResponse"},
        {"requestError.json", "BrowserRequestError"},
    };
    for (const auto& [file, kind] : expected) EXPECT_EQ(kindOf(messageFixture(file), loop), kind) << file;
}

TEST_F(BrowserMessageTest, clickAndKeystrokeRecordsAreReadStrictly) {
    const EventCase cases[] = {
        {"INPUT without type", "click-input.json", erase("type"), "undecodable"},
        {"DIV without type", "click-input.json", [](json::Object& o) { o.erase("type"); o["nodeName"] = "DIV"; },
         "BrowserClickStructuralNodeEvent"},
        {"lower-case input", "click-input.json", set("nodeName", "input"), "BrowserClickStructuralNodeEvent"},
        {"no nodeName", "click-structural.json", erase("nodeName"), "undecodable"},
        {"no timestamp", "click-structural.json", erase("timestamp"), "BrowserClickStructuralNodeEvent"},
        {"pageRelativeLocation null", "click-structural.json", set("pageRelativeLocation", nullptr),
         "BrowserClickStructuralNodeEvent"},
        {"no windowRelativeLocation", "click-structural.json", erase("windowRelativeLocation"), "undecodable"},
        {"no modifiers held", "click-structural.json", set("activeModifiers", json::Array{}),
         "BrowserClickStructuralNodeEvent"},
        {"unknown modifier", "click-structural.json", set("activeModifiers", json::Array{"meta"}), "undecodable"},
        {"ariaLabel a number", "click-structural.json", set("ariaLabel", 5), "undecodable"},
        {"centre button", "click-structural.json", set("buttonNumber", 2), "BrowserClickStructuralNodeEvent"},
        {"button -1", "click-structural.json", set("buttonNumber", -1), "undecodable"},
        {"button true", "click-structural.json", set("buttonNumber", true), "undecodable"},
        {"button past 32 bits", "click-structural.json", set("buttonNumber", 4294967296LL), "undecodable"},
        {"click count as text", "click-structural.json", set("clickNumberState", "3"), "undecodable"},
        {"type string without handle", "click-structural.json", erase("identifyingNodeHandle"),
         "BrowserClickStructuralNodeEvent"},
        {"unreadable nested handle", "click-structural.json",
         set("identifyingNodeHandle", json::Object{{"nodeName", "LABEL"}}), "undecodable"},
        {"neighbour without offset", "click-structural.json",
         [](json::Object& o) { o["neighboringElements"].as_array()[0].as_object().erase("neighborEdgeToNodeCenterOffset"); },
         "undecodable"},
        {"unknown key", "click-structural.json", set("somethingNew", json::Array{1, 2}),
         "BrowserClickStructuralNodeEvent"},
        {"no uniqueClasses", "click-anchor.json", erase("uniqueClasses"), "undecodable"},
        {"tab id as text", "click-structural.json", setTab("id", "12"), "undecodable"},
        {"tab without favicon", "click-structural.json", eraseTab("favIconUrl"), "BrowserClickStructuralNodeEvent"},
        {"tab favicon null", "click-structural.json", setTab("favIconUrl", nullptr), "BrowserClickStructuralNodeEvent"},
        {"tab favicon not a URL", "click-structural.json", setTab("favIconUrl", "not a url"), "undecodable"},
        {"no tab", "click-anchor.json", erase("browserTabInfo"), "undecodable"},
        {"key up", "keystroke.json", set("keystrokeType", "keyUp"), "BrowserKeystrokeEvent"},
        {"key press", "keystroke.json", set("keystrokeType", "keyPress"), "undecodable"},
        {"keystroke without uniqueClasses", "keystroke.json", erase("uniqueClasses"), "undecodable"},
        {"keystroke without placeholder, type, href", "keystroke.json",
         [](json::Object& o) { o.erase("placeholder"); o.erase("type"); o.erase("href"); }, "BrowserKeystrokeEvent"},
        {"empty key text", "keystroke.json", set("keyString", ""), "BrowserKeystrokeEvent"},
        {"no key text", "keystroke.json", erase("keyString"), "undecodable"},
        {"keystroke browserName null", "keystroke.json", set("browserName", nullptr), "undecodable"},
    };
    for (const auto& c : cases) EXPECT_EQ(kindOf(changedEvent(c.fixture, c.change), loop), c.expected) << c.what;
}

TEST_F(BrowserMessageTest, pageTabAndControlRecordsAreReadStrictly) {
    const EventCase cases[] = {
        {"title update spelled tabID", "tabTitleUpdated.json", [](json::Object& o) { o.erase("tabId"); o["tabID"] = 12; },
         "undecodable"},
        {"navigation spelled tabId", "navigationStarted.json",
         [](json::Object& o) { o.erase("tabID"); o["tabId"] = 12; }, "undecodable"},
        {"navigation url empty", "navigationCommitted.json", set("url", ""), "undecodable"},
        {"navigation url a number", "navigationErrorOccurred.json", set("url", 5), "undecodable"},
        {"page loaded without title", "domContentLoaded.json", erase("title"), "BrowserDOMContentLoadedEvent"},
        {"page loaded favicon not a URL", "domContentLoaded.json", set("favIconUrl", "not a url"),
         "BrowserDOMContentLoadedEvent"},
        {"page loaded favicon a number", "domContentLoaded.json", set("favIconUrl", 5), "undecodable"},
        {"empty active-tab event", "activeTabURLChanged.json", [](json::Object& o) { o.clear(); },
         "BrowserActiveTabURLChangedEvent"},
        {"active-tab event of wrong types", "activeTabURLChanged.json",
         [](json::Object& o) { o["browserName"] = 3; o["newURL"] = json::Array{}; }, "BrowserActiveTabURLChangedEvent"},
        {"negative download count", "downloadStarted.json", set("numCurrentDownloads", -1), "BrowserDownloadStartedEvent"},
        {"download count as text", "downloadEnded.json", set("numCurrentDownloads", "2"), "undecodable"},
        {"any strategy name", "identificationStrategyChanged.json", set("newStrategy", "anything"),
         "IdentificationStrategyChangedEvent"},
        {"action id not a UUID", "identificationStrategyChanged.json", set("actionID", "step-1"), "undecodable"},
        {"abort without browserName", "abort.json", erase("browserName"), "undecodable"},
        {"startup without browserName", "startup.json", erase("browserName"), "undecodable"},
    };
    for (const auto& c : cases) EXPECT_EQ(kindOf(changedEvent(c.fixture, c.change), loop), c.expected) << c.what;

    auto notAnObject = messageFixture("activeTabURLChanged.json");
    notAnObject["browserEvent"] = "chrome";
    EXPECT_EQ(kindOf(notAnObject, loop), "undecodable");
}

TEST_F(BrowserMessageTest, envelopeNeedsAKnownEventTypeAndAnEvent) {
    auto capital = messageFixture("click-structural.json");
    capital["eventType"] = "Click";
    EXPECT_EQ(kindOf(capital, loop), "undecodable");
    auto noEvent = messageFixture("abort.json");
    noEvent.erase("browserEvent");
    EXPECT_EQ(kindOf(noEvent, loop), "undecodable");
    for (std::string_view body : {"", "not json", "[]", "{}", "null"})
        EXPECT_FALSE(decodeBrowserMessage(body, loop)) << body;
}

TEST_F(BrowserMessageTest, earlierKindsWinTheChain) {
    auto eventWithAck = messageFixture("abort.json");
    eventWithAck["requestID"] = 3;
    eventWithAck["ack"] = 1;
    EXPECT_EQ(kindOf(eventWithAck, loop), "BrowserAbortEvent");
    eventWithAck.erase("browserEvent");
    eventWithAck["message"] = "hello";
    EXPECT_EQ(kindOf(eventWithAck, loop), "AckResponse");
}

TEST_F(BrowserMessageTest, responsesAreReadStrictly) {
    struct Case {
        const char* what;
        const char* fixture;
        std::function<void(json::Object&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"ack as Boolean", "ack.json", [](json::Object& o) { o["ack"] = true; }, "undecodable"},
        {"request id as text", "ping.json", [](json::Object& o) { o["requestID"] = "8"; }, "undecodable"},
        {"tab without address", "currentTab.json", [](json::Object& o) { o.erase("tabURL"); }, "CurrentTabResponse"},
        {"tab address null", "currentTab.json", [](json::Object& o) { o["tabURL"] = nullptr; }, "CurrentTabResponse"},
        {"tab address not a URL", "currentTab.json", [](json::Object& o) { o["tabURL"] = "not a url"; }, "undecodable"},
        {"tab address relative", "currentTab.json", [](json::Object& o) { o["tabURL"] = "/page"; }, "undecodable"},
        {"click performed", "clickPoint.json",
         [](json::Object& o) { o["response"] = json::Object{{"responseType", "clickPerformed"}}; }, "ClickPointResponse"},
        {"click point without point", "clickPoint.json",
         [](json::Object& o) { o["response"].as_object().erase("clickPoint"); }, "undecodable"},
        {"unknown click response", "clickPoint.json",
         [](json::Object& o) { o["response"].as_object()["responseType"] = "clickMissed"; }, "undecodable"},
        {"bounds of one pair", "elementBounds.json", [](json::Object& o) { o["elementBounds"] = json::Array{1, 2}; },
         "undecodable"},
        {"unreadable sibling handle", "siblingHandles.json",
         [](json::Object& o) { o["siblingHandles"].as_array()[1].as_object().erase("uniqueClasses"); }, "undecodable"},
        {"new tab without url", "newTabNavigation.json", [](json::Object& o) { o.erase("url"); },
         "NewTabNavigationResponse"},
        {"new tab without answer", "newTabNavigation.json", [](json::Object& o) { o.erase("newTabNavigationResponse"); },
         "undecodable"},
        {"version without minimum", "versionInfo.json", [](json::Object& o) { o.erase("minimumSupportedAppVersion"); },
         "undecodable"},
        {"unknown error type", "requestError.json", [](json::Object& o) { o["error"] = "tabClosed"; }, "undecodable"},
    };
    for (const auto& c : cases) {
        auto body = messageFixture(c.fixture);
        c.change(body);
        EXPECT_EQ(kindOf(body, loop), c.expected) << c.what;
    }
}

TEST_F(BrowserMessageTest, responseFieldsAreKept) {
    auto decode = [&](const char* fixture) { return *decodeBrowserMessage(testing::messageFixtureText(fixture), loop); };
    EXPECT_EQ(std::get<AckResponse>(decode("ack.json")).requestID, 7);
    const auto error = std::get<BrowserRequestError>(decode("requestError.json"));
    EXPECT_EQ(error, (BrowserRequestError{15, BrowserRequestErrorType::tabNotOpen}));
    const auto click = std::get<ClickPointResponse>(decode("clickPoint.json"));
    EXPECT_EQ(click.response, (ClickPointResponseType{ClickPointResponseType::ClickPoint{{55.5, 80}}}));
    EXPECT_EQ(json::serialize(click.response.toJson()), R"({"responseType":"clickPoint","clickPoint":[55.5,80]})");
    const auto bounds = std::get<ElementBoundsResponse>(decode("elementBounds.json"));
    EXPECT_EQ(bounds.elementBounds, (Rect{{10, 20.5}, {300, 40}}));
    const auto tab = std::get<CurrentTabResponse>(decode("currentTab.json"));
    EXPECT_EQ(tab.tabURL->buffer(), "https://example.com/page");
    EXPECT_EQ(std::get<SiblingHandleResponse>(decode("siblingHandles.json")).siblingHandles[1]->textContent(), "Phone");
}

TEST_F(BrowserMessageTest, recordsTakeTheTimeTheirDecodingBegan) {
    const auto body = testing::messageFixtureText("click-structural.json");
    auto first = std::get<BrowserEventMessage>(*decodeBrowserMessage(body, loop));
    loop.advance(std::chrono::milliseconds(5));
    auto second = std::get<BrowserEventMessage>(*decodeBrowserMessage(body, loop));
    EXPECT_EQ(first.browserEvent->timestamp(), ManualRunLoop::defaultWallStart());
    EXPECT_EQ(second.browserEvent->timestamp() - first.browserEvent->timestamp(), std::chrono::milliseconds(5));
}

TEST_F(BrowserMessageTest, aSupportedBrowserNameIsReportedEvenWhenTheEventFails) {
    struct Case {
        const char* browserName;
        bool eventReadable;
        std::vector<ExtensionSupportedBrowser> reported;
    };
    const Case cases[] = {
        {"firefox", false, {ExtensionSupportedBrowser::firefox}},
        {"chrome", true, {ExtensionSupportedBrowser::chrome}},
        {"Chrome", true, {}},
        {"safari", true, {}},
    };
    for (const auto& c : cases) {
        auto body = messageFixture("abort.json");
        body["browserName"] = c.browserName;
        if (!c.eventReadable) body["browserEvent"].as_object().erase("browserName");
        std::vector<ExtensionSupportedBrowser> reported;
        auto decoded = decodeBrowserMessage(json::serialize(body), loop,
                                            [&](ExtensionSupportedBrowser b) { reported.push_back(b); });
        EXPECT_EQ(decoded.has_value(), c.eventReadable) << c.browserName;
        EXPECT_EQ(reported, c.reported) << c.browserName;
    }
    // An unknown event type stops before the name is looked at.
    auto unknown = messageFixture("abort.json");
    unknown["eventType"] = "Abort";
    unknown["browserName"] = "chrome";
    int reports = 0;
    (void)decodeBrowserMessage(json::serialize(unknown), loop, [&](ExtensionSupportedBrowser) { ++reports; });
    EXPECT_EQ(reports, 0);
}

} // namespace
} // namespace quillory
