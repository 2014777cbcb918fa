// The endpoint on the real run loop's queues and the Beast server, over sockets on a port chosen here.

#include "browser/BrowserEventListener.h"
#include "browser/testing/BrowserTesting.h"
#include "browser/WebServer.h"
#include "platform/posix/BeastHttpServer.h"
#include "platform/posix/testing/LoopbackClientTesting.h"
#include "platform/sim/SimBundle.h"

#include <gtest/gtest.h>


namespace quillory {
namespace {

using namespace std::chrono_literals;
using posix::LoopbackConnection;
using posix::rawPost;
using testing::Counter;
using testing::DrainableDispatcher;
using testing::messageFixtureText;

class WebServerIntegrationTest : public ::testing::Test {
protected:
    // Tests whose callbacks refer to their own locals drain the queues before they return.

    std::vector<std::string> headers(std::string origin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop") {
        std::vector<std::string> h{"Host: 127.0.0.1:" + std::to_string(port), "Content-Type: application/json"};
        if (!origin.empty()) h.push_back("Origin: " + origin);
        return h;
    }
    std::optional<posix::LoopbackReply> post(const std::string& body, std::vector<std::string> h) {
        return posix::postOnce(port, body, h);
    }
    std::optional<posix::LoopbackReply> postFixture(const char* name) { return post(messageFixtureText(name), headers()); }

    const std::uint16_t port = posix::freeLoopbackPort();
    DrainableDispatcher dispatcher;
    posix::BeastHttpServer server;
    sim::SimBundle bundle;
    testing::RecordingLog log;
    WebServer webServer{{server, dispatcher, log, bundle, {}, {}, port}};
};

TEST_F(WebServerIntegrationTest, repliesWhileAListenerIsStillBusy) {
    std::promise<void> release;
    auto released = release.get_future().share();
    Counter entered;
    auto keep = webServer.addListener<BrowserEventMessage>([&](const auto&) {
        entered.add();
        released.wait();
    });
    ASSERT_TRUE(dispatcher.drain());
    ASSERT_EQ(postFixture("abort.json")->body, R"({"success":true})");
    ASSERT_TRUE(entered.waitFor(1));
    // The queue is blocked in the listener; the server answers all the same.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(postFixture("startup.json")->status, 200);
    EXPECT_EQ(entered.value(), 1);
    release.set_value();
    EXPECT_TRUE(entered.waitFor(4));
    ASSERT_TRUE(dispatcher.drain());
}

TEST_F(WebServerIntegrationTest, everyListenerKindHearsItsMessagesAndEveryError) {
    Counter heard;
    std::mutex mutex;
    std::vector<std::string> kinds;
    const auto record = [&](std::string kind) {
        {
            std::lock_guard lock(mutex);
            kinds.push_back(std::move(kind));
        }
        heard.add();
    };
    const auto listen = [&]<class M>(const char* name) {
        return webServer.addListener<M>([&, name](const std::expected<M, BrowserRequestError>& r) {
            record(std::string(name) + (r ? "" : " error"));
        });
    };
    std::vector<WebServer::Remover> removers{
        listen.operator()<BrowserEventMessage>("event"),     listen.operator()<AckResponse>("ack"),
        listen.operator()<ElementBoundsResponse>("bounds"),  listen.operator()<ClickPointResponse>("clickPoint"),
        listen.operator()<NewTabNavigationResponse>("newTab"), listen.operator()<CurrentTabResponse>("currentTab"),
        listen.operator()<SiblingHandleResponse>("siblings"), listen.operator()<PingResponse>("ping"),
        listen.operator()<VersionInfoResponse>("version"),
    };
    ASSERT_TRUE(dispatcher.drain());
    LoopbackConnection connection(port); // one kept-alive connection, as a browser would use
    for (auto name : {"click-anchor.json", "ack.json", "elementBounds.json", "clickPoint.json", "newTabNavigation.json",
                      "currentTab.json", "siblingHandles.json", "ping.json", "versionInfo.json", "requestError.json"})
        ASSERT_EQ(connection.exchange(rawPost(messageFixtureText(name), headers()))->status, 200) << name;
    ASSERT_TRUE(heard.waitFor(18));
    ASSERT_TRUE(dispatcher.drain());
    std::lock_guard lock(mutex);
    const std::vector<std::string> expected{"event", "ack", "bounds", "clickPoint", "newTab", "currentTab", "siblings",
                                            "ping", "version"};
    EXPECT_EQ(std::vector(kinds.begin(), kinds.begin() + 9), expected);
    std::multiset<std::string> errors(kinds.begin() + 9, kinds.end());
    for (const auto& kind : expected) EXPECT_EQ(errors.count(kind + " error"), 1u) << kind;
}

TEST_F(WebServerIntegrationTest, stopsWithTheLastListenerAndRestartsOnTheSamePort) {
    auto remove = webServer.addListener<AckResponse>([](const auto&) {});
    ASSERT_TRUE(dispatcher.drain());
    EXPECT_EQ(postFixture("ack.json")->status, 200);
    remove();
    ASSERT_TRUE(dispatcher.drain());
    EXPECT_FALSE(LoopbackConnection(port).connected());
    Counter acks;
    auto again = webServer.addListener<AckResponse>([&](const auto&) { acks.add(); });
    ASSERT_TRUE(dispatcher.drain());
    EXPECT_EQ(postFixture("ack.json")->status, 200);
    EXPECT_TRUE(acks.waitFor(1));
    ASSERT_TRUE(dispatcher.drain());
}

TEST_F(WebServerIntegrationTest, aTakenPortIsLoggedOnceAndTriedAgain) {
    posix::BeastHttpServer other;
    ASSERT_TRUE(other.start("127.0.0.1", port, {[](const platform::HttpRequest&) { return platform::HttpResponse{}; }}));
    auto first = webServer.addListener<AckResponse>([](const auto&) {});
    auto second = webServer.addListener<PingResponse>([](const auto&) {});
    ASSERT_TRUE(dispatcher.drain());
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(log.count("Failed to start the browser extension server on port " + std::to_string(port) +
                        ": addressInUse"),
              1u);
    other.stop();
    auto third = webServer.addListener<PingResponse>([](const auto&) {});
    ASSERT_TRUE(dispatcher.drain());
    EXPECT_TRUE(server.isRunning());
}

TEST_F(WebServerIntegrationTest, otherMethodsGetTheServersErrorAndNoPreflightIsApproved) {
    auto keep = webServer.addListener<BrowserEventMessage>([](const auto&) {});
    ASSERT_TRUE(dispatcher.drain());
    for (const char* method : {"GET", "OPTIONS"}) {
        auto h = headers("http://127.0.0.1:9000");
        h.push_back("Access-Control-Request-Method: POST");
        h.push_back("Access-Control-Request-Headers: content-type");
        auto reply = LoopbackConnection(port).exchange(rawPost("", h, method));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 405) << method;
        EXPECT_EQ(reply->headers.count("Access-Control-Allow-Origin"), 0u);
    }
    EXPECT_EQ(log.count("Received message"), 0u);
}

TEST_F(WebServerIntegrationTest, refusedSendersAreNotDispatched) {
    Counter events;
    BrowserEventListener listener(webServer);
    listener.addCallback([&](const BrowserEventPtr&) { events.add(); });
    ASSERT_TRUE(dispatcher.drain());
    const auto body = messageFixtureText("abort.json");
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port);

    EXPECT_EQ(post(body, headers("https://evil.example"))->status, 403);
    EXPECT_EQ(post(body, {"Host: attacker.example:" + std::to_string(port)})->status, 403);
    EXPECT_EQ(post(body, {host, "Origin: http://localhost:" + std::to_string(port)})->status, 403);
    // The server hands on every copy of a header, so a second Host is seen and refused.
    EXPECT_EQ(post(body, {host, "Host: attacker.example", "Origin: chrome-extension://abc"})->status, 400);
    auto large = LoopbackConnection(port).exchange("POST / HTTP/1.1\r\n" + host +
                                                  "\r\nOrigin: moz-extension://x\r\nContent-Length: 4194305\r\n\r\n");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
    EXPECT_EQ(large->body, R"({"success":false})");
    for (int i = 0; i < 100; ++i) EXPECT_EQ(post(body, headers("https://evil.example"))->status, 403);
    ASSERT_TRUE(dispatcher.drain());
    EXPECT_EQ(events.value(), 0);
    EXPECT_EQ(log.count("Rejected request from browser side: origin https://evil.example"), 1u);
    EXPECT_EQ(log.count("Rejected request from browser side: body too large moz-extension://x"), 1u);
    EXPECT_EQ(log.count("Rejected request from browser side: "), 5u);

    EXPECT_EQ(post(body, headers(""))->status, 200); // no Origin: a native host or a test tool
    EXPECT_EQ(post(body, headers("moz-extension://0b1f0f00-0000-4000-8000-000000000000"))->status, 200);
    EXPECT_TRUE(events.waitFor(2));
    ASSERT_TRUE(dispatcher.drain());
}

} // namespace
} // namespace quillory
