#include "browser/WebServer.h"

#include "browser/BrowserEventListener.h"
#include "browser/testing/BrowserTesting.h"
#include "core/ManualRunLoop.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimHttpServer.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::extensionPost;
using testing::messageFixtureText;

constexpr std::uint16_t port = 6408;
const std::string success = R"({"success":true})";
const std::string failure = R"({"success":false})";

class WebServerTest : public ::testing::Test {
protected:
    platform::HttpResponse post(std::string body, std::string origin = "chrome-extension://abcdefghijklmnop") {
        return server.deliver(extensionPost(std::move(body), port, std::move(origin)));
    }
    platform::HttpResponse postFixture(const char* name) { return post(messageFixtureText(name)); }

    ManualRunLoop loop;
    sim::SimHttpServer server;
    sim::SimBundle bundle;
    testing::RecordingLog log;
    std::set<ExtensionSupportedBrowser> available;
    int availableWrites = 0;
    WebServer webServer{{server, loop, log, bundle, [this] { return available; },
                         [this](const std::set<ExtensionSupportedBrowser>& b) {
                             available = b;
                             ++availableWrites;
                         },
                         port}};
};

// Counts what one listener kind heard.
template <class Message> struct Heard {
    std::vector<Message> messages;
    std::vector<BrowserRequestError> errors;
    typename MessageListener<Message>::Callback callback() {
        return [this](const std::expected<Message, BrowserRequestError>& result) {
            if (result)
                messages.push_back(*result);
            else
                errors.push_back(result.error());
        };
    }
};

TEST_F(WebServerTest, runsOnLoopbackWhileAListenerIsRegistered) {
    EXPECT_FALSE(server.isRunning());
    auto remove = webServer.addListener<AckResponse>([](const auto&) {});
    EXPECT_FALSE(server.isRunning()); // the insertion is queued
    loop.runUntilIdle();
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.host(), "127.0.0.1");
    EXPECT_EQ(server.port(), port);

    auto second = webServer.addListener<PingResponse>([](const auto&) {});
    remove();
    loop.runUntilIdle();
    EXPECT_TRUE(server.isRunning());
    second();
    loop.runUntilIdle();
    EXPECT_FALSE(server.isRunning());

    auto again = webServer.addListener<PingResponse>([](const auto&) {});
    loop.runUntilIdle();
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.port(), port);
}

TEST_F(WebServerTest, repliesBeforeDecodingAndNeverLogsTheBody) {
    auto remove = webServer.addListener<AckResponse>([](const auto&) {});
    loop.runUntilIdle();
    const auto reply = post("secret");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, success);
    EXPECT_EQ(reply.contentType, "application/json");
    EXPECT_EQ(log.count("Received message from browser extension"), 1u);
    EXPECT_FALSE(log.echoed("Received message from browser extension"));
    EXPECT_EQ(log.count("Failed to decode"), 0u);
    loop.runUntilIdle();
    EXPECT_EQ(log.snapshot().back(), "Failed to decode message from browser: POST / (6 bytes)");
    EXPECT_TRUE(log.echoed("Failed to decode"));
    EXPECT_EQ(post("").body, success);
    loop.runUntilIdle();
    EXPECT_EQ(log.snapshot().back(), "Failed to decode message from browser: POST / (0 bytes)");
    for (const auto& line : log.snapshot()) EXPECT_EQ(line.find("secret"), std::string::npos);
}

TEST_F(WebServerTest, everyKindReachesOnlyItsOwnListeners) {
    Heard<BrowserEventMessage> events;
    Heard<AckResponse> acks;
    Heard<ElementBoundsResponse> bounds;
    Heard<ClickPointResponse> clicks;
    Heard<NewTabNavigationResponse> newTabs;
    Heard<CurrentTabResponse> tabs;
    Heard<SiblingHandleResponse> siblings;
    Heard<PingResponse> pings;
    Heard<VersionInfoResponse> versions;
    Heard<AckResponse> secondAcks;
    std::vector<WebServer::Remover> removers{
        webServer.addListener<BrowserEventMessage>(events.callback()),
        webServer.addListener<AckResponse>(acks.callback()),
        webServer.addListener<ElementBoundsResponse>(bounds.callback()),
        webServer.addListener<ClickPointResponse>(clicks.callback()),
        webServer.addListener<NewTabNavigationResponse>(newTabs.callback()),
        webServer.addListener<CurrentTabResponse>(tabs.callback()),
        webServer.addListener<SiblingHandleResponse>(siblings.callback()),
        webServer.addListener<PingResponse>(pings.callback()),
        webServer.addListener<VersionInfoResponse>(versions.callback()),
        webServer.addListener<AckResponse>(secondAcks.callback()),
    };
    loop.runUntilIdle();
    for (auto name : {"keystroke.json", "ack.json", "elementBounds.json", "clickPoint.json", "newTabNavigation.json",
                      "currentTab.json", "siblingHandles.json", "ping.json", "versionInfo.json"})
        EXPECT_EQ(postFixture(name).body, success);
    loop.runUntilIdle();
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].eventType, BrowserEventType::keystroke);
    EXPECT_EQ(events.messages[0].browserEvent->typeName(), "BrowserKeystrokeEvent");
    EXPECT_EQ(acks.messages.size(), 1u);
    EXPECT_EQ(secondAcks.messages.size(), 1u);
    EXPECT_EQ(bounds.messages.size(), 1u);
    EXPECT_EQ(clicks.messages.size(), 1u);
    EXPECT_EQ(newTabs.messages.size(), 1u);
    EXPECT_EQ(tabs.messages.size(), 1u);
    EXPECT_EQ(siblings.messages.size(), 1u);
    EXPECT_EQ(pings.messages.at(0).message, "pong");
    EXPECT_EQ(versions.messages.at(0).extensionVersion, "2.3.0");

    // A request error goes to every listener, whatever it waits for.
    postFixture("requestError.json");
    loop.runUntilIdle();
    const BrowserRequestError expected{15, BrowserRequestErrorType::tabNotOpen};
    for (const auto* errors : {&events.errors, &acks.errors, &bounds.errors, &clicks.errors, &newTabs.errors,
                               &tabs.errors, &siblings.errors, &pings.errors, &versions.errors, &secondAcks.errors})
        EXPECT_EQ(*errors, std::vector{expected});
    EXPECT_EQ(log.count("Failed to decode"), 0u);
}

TEST_F(WebServerTest, messagesWithoutTheirListenerAreDroppedSilently) {
    Heard<AckResponse> acks;
    auto removeAck = webServer.addListener<AckResponse>(acks.callback());
    auto keep = webServer.addListener<PingResponse>([](const auto&) {});
    loop.runUntilIdle();
    postFixture("versionInfo.json");
    removeAck();
    postFixture("ack.json"); // queued after the removal
    loop.runUntilIdle();
    EXPECT_TRUE(acks.messages.empty());
    EXPECT_EQ(log.snapshot(), (std::vector<std::string>{"Received message from browser extension"}));
}

TEST_F(WebServerTest, aFloodOfPostsIsLoggedAsOneLineASecond) {
    auto keep = webServer.addListener<PingResponse>([](const auto&) {});
    loop.runUntilIdle();
    const std::string first = "Received message from browser extension";
    postFixture("ping.json");
    EXPECT_EQ(log.snapshot(), (std::vector<std::string>{first}));
    for (int i = 0; i < 500; ++i) postFixture("ping.json");
    loop.advance(999ms);
    postFixture("ping.json");
    EXPECT_EQ(log.snapshot().size(), 1u);
    loop.advance(1ms);
    for (int i = 0; i < 1000; ++i) {
        postFixture("ping.json");
        loop.advance(1ms);
    }
    postFixture("ping.json");
    // A quiet second ends the spell: the next post is logged as it comes.
    loop.advance(2s);
    postFixture("ping.json");
    EXPECT_EQ(log.snapshot(), (std::vector<std::string>{first,
                                                     "Received 501 more messages from browser extension in the last second",
                                                     "Received 1000 more messages from browser extension in the last second",
                                                     "Received 1 more message from browser extension in the last second",
                                                     first}));
}

TEST_F(WebServerTest, aListenerAddedDuringDeliveryHearsFromTheNextMessageOn) {
    Heard<AckResponse> late;
    std::vector<WebServer::Remover> removers;
    removers.push_back(webServer.addListener<AckResponse>([&](const auto&) {
        if (removers.size() == 1) removers.push_back(webServer.addListener<AckResponse>(late.callback()));
    }));
    loop.runUntilIdle();
    postFixture("ack.json");
    loop.runUntilIdle();
    EXPECT_TRUE(late.messages.empty());
    postFixture("ack.json");
    loop.runUntilIdle();
    EXPECT_EQ(late.messages.size(), 1u);
}

TEST_F(WebServerTest, eventMessagesNamingABrowserMarkItAvailable) {
    auto keep = webServer.addListener<BrowserEventMessage>([](const auto&) {});
    loop.runUntilIdle();
    auto failing = testing::messageFixture("abort.json");
    failing["browserName"] = "firefox";
    failing["browserEvent"].as_object().erase("browserName");
    post(json::serialize(failing));
    loop.runUntilIdle();
    EXPECT_EQ(available, (std::set{ExtensionSupportedBrowser::firefox}));
    EXPECT_EQ(log.count("Failed to decode"), 1u);

    postFixture("startup.json"); // names chrome
    postFixture("startup.json");
    auto other = testing::messageFixture("startup.json");
    other["browserName"] = "safari";
    post(json::serialize(other));
    postFixture("ack.json");
    loop.runUntilIdle();
    EXPECT_EQ(available, (std::set{ExtensionSupportedBrowser::chrome, ExtensionSupportedBrowser::firefox}));
    EXPECT_EQ(availableWrites, 3); // on every naming message, even when nothing changes
}

TEST_F(WebServerTest, refusesPostsFromPagesAndForeignHosts) {
    int delivered = 0;
    auto keep = webServer.addListener<BrowserEventMessage>([&](const auto& r) { delivered += r.has_value(); });
    loop.runUntilIdle();
    const auto body = messageFixtureText("abort.json");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> headers;
        std::size_t bodySize;
        int status;
        std::optional<std::string> logLine;
    };
    const std::string host = "127.0.0.1:6408";
    const Case cases[] = {
        {"page origin", {{"Host", host}, {"Origin", "http://127.0.0.1:9000"}}, 0, 403,
         "Rejected request from browser side: origin http://127.0.0.1:9000"},
        {"null origin", {{"Host", host}, {"origin", "null"}}, 0, 403, "Rejected request from browser side: origin null"},
        {"foreign host", {{"Host", "attacker.example:6408"}}, 0, 403,
         "Rejected request from browser side: host attacker.example:6408"},
        {"other port", {{"Host", "127.0.0.1:80"}}, 0, 403, "Rejected request from browser side: host 127.0.0.1:80"},
        {"too large", {{"Host", host}, {"Origin", "moz-extension://x"}}, platform::maxHttpRequestBodyBytes + 1, 413,
         "Rejected request from browser side: body too large moz-extension://x"},
        {"too large from a page", {{"Host", host}, {"Origin", "https://evil.example"}},
         platform::maxHttpRequestBodyBytes + 1, 403, "Rejected request from browser side: origin https://evil.example"},
        {"chrome extension", {{"Host", host}, {"Origin", "chrome-extension://abc"}}, 0, 200, std::nullopt},
        {"firefox extension", {{"Host", "localhost:6408"}, {"Origin", "moz-extension://abc"}}, 0, 200, std::nullopt},
        {"no origin, no host", {}, 0, 200, std::nullopt},
        {"a second, foreign host", {{"Host", host}, {"host", "attacker.example:6408"}}, 0, 400,
         "Rejected request from browser side: repeated header Host"},
        {"the same host twice", {{"Host", host}, {"Host", host}, {"Origin", "chrome-extension://abc"}}, 0, 400,
         std::nullopt},
        {"two extension origins", {{"Host", host}, {"Origin", "chrome-extension://abc"}, {"ORIGIN", "moz-extension://x"}},
         0, 400, "Rejected request from browser side: repeated header Origin"},
        {"too large with two hosts", {{"Host", host}, {"Host", "attacker.example"}},
         platform::maxHttpRequestBodyBytes + 1, 400, std::nullopt},
    };
    int accepted = 0;
    for (const auto& c : cases) {
        const auto before = log.snapshot().size();
        platform::HttpRequest request{"POST", "/", c.headers, c.bodySize ? std::string(c.bodySize, ' ') : body};
        const auto reply = server.deliver(request);
        loop.runUntilIdle();
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(reply.body, c.status == 200 ? success : failure) << c.what;
        const auto lines = log.snapshot();
        if (c.logLine) {
            ASSERT_EQ(lines.size(), before + 1) << c.what;
            EXPECT_EQ(lines.back(), *c.logLine) << c.what;
        }
        accepted += c.status == 200;
        EXPECT_EQ(delivered, accepted) << c.what;
    }
}

TEST_F(WebServerTest, aRejectedSenderIsLoggedOnce) {
    auto keep = webServer.addListener<BrowserEventMessage>([](const auto&) {});
    loop.runUntilIdle();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(post("{}", "https://evil.example").status, 403);
    post("{}", "https://other.example");
    loop.runUntilIdle();
    EXPECT_EQ(log.count("Rejected request from browser side: origin https://evil.example"), 1u);
    EXPECT_EQ(log.count("Rejected request from browser side: "), 2u);
    EXPECT_EQ(log.count("Received message"), 0u);
}

TEST_F(WebServerTest, aFailedStartIsLoggedOncePerErrorAndRetried) {
    server.failStarts(platform::NetError::addressInUse);
    std::vector<WebServer::Remover> removers;
    for (int i = 0; i < 3; ++i) removers.push_back(webServer.addListener<AckResponse>([](const auto&) {}));
    loop.runUntilIdle();
    EXPECT_EQ(server.startCount(), 3);
    EXPECT_EQ(log.count("Failed to start the browser extension server on port 6408: addressInUse"), 1u);
    server.failStarts(platform::NetError::accessDenied);
    removers.push_back(webServer.addListener<AckResponse>([](const auto&) {}));
    loop.runUntilIdle();
    EXPECT_EQ(log.count("Failed to start the browser extension server"), 2u);
    server.failStarts(std::nullopt);
    removers.push_back(webServer.addListener<AckResponse>([](const auto&) {}));
    loop.runUntilIdle();
    EXPECT_TRUE(server.isRunning());
}

TEST_F(WebServerTest, destroyingTheEndpointStopsTheServerAndLeavesRemoversHarmless) {
    WebServer::Remover remover;
    {
        WebServer local{{server, loop, log, bundle, {}, {}, port}};
        remover = local.addListener<AckResponse>([](const auto&) {});
        loop.runUntilIdle();
        EXPECT_TRUE(server.isRunning());
    }
    EXPECT_FALSE(server.isRunning());
    auto late = webServer.addListener<AckResponse>([](const auto&) {}); // queued for the other endpoint
    remover();
    loop.runUntilIdle();
    EXPECT_TRUE(server.isRunning());
}

// The browser event listener, on the same simulated server.
class BrowserEventListenerTest : public WebServerTest {
protected:
    BrowserEventListener listener{webServer};
};

TEST_F(BrowserEventListenerTest, fansEventsOutToEveryCallbackAndNeverErrors) {
    loop.runUntilIdle();
    EXPECT_TRUE(server.isRunning());
    postFixture("abort.json"); // no callback yet: dropped
    loop.runUntilIdle();

    std::vector<std::string> first, second;
    const auto a = listener.addCallback([&](const BrowserEventPtr& e) { first.push_back(e->typeName()); });
    const auto b = listener.addCallback([&](const BrowserEventPtr& e) { second.push_back(e->typeName()); });
    EXPECT_NE(a, b);
    postFixture("startup.json");
    postFixture("requestError.json");
    loop.runUntilIdle();
    EXPECT_EQ(first, std::vector<std::string>{"BrowserStartupEvent"});
    EXPECT_EQ(second, first);

    listener.removeCallback(a);
    listener.removeCallback(12345); // unknown: nothing happens
    postFixture("tabTitleUpdated.json");
    loop.runUntilIdle();
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(second.back(), "BrowserTabTitleUpdatedEvent");
}

TEST_F(BrowserEventListenerTest, aCallbackRemovedDuringDispatchStillGetsThatEvent) {
    loop.runUntilIdle();
    int laterCalls = 0;
    std::int64_t later = 0;
    listener.addCallback([&](const BrowserEventPtr&) { listener.removeCallback(later); });
    later = listener.addCallback([&](const BrowserEventPtr&) { ++laterCalls; });
    postFixture("abort.json");
    postFixture("abort.json");
    loop.runUntilIdle();
    EXPECT_EQ(laterCalls, 1);
}

} // namespace
} // namespace quillory
