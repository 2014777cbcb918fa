#include "platform/posix/BeastHttpServer.h"

#include "platform/posix/testing/LoopbackClientTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <vector>

namespace quillory::posix {
namespace {

using platform::HttpRequest;
using platform::HttpResponse;

class BeastHttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::HttpHandlers handlers{
            .onPost = [this](const HttpRequest& request) {
                ++posts;
                return HttpResponse{200, "application/json",
                                    request.target + "|" + std::string(request.header("x-probe").value_or("")) + "|" +
                                        request.body};
            },
            .onBodyTooLarge = [this](const HttpRequest& request) {
                ++tooLarge;
                return HttpResponse{413, "application/json", "large:" + std::to_string(request.body.size())};
            },
        };
        ASSERT_TRUE(server.start("127.0.0.1", 0, handlers));
        port = *server.port();
    }

    BeastHttpServer server;
    std::uint16_t port = 0;
    std::atomic<int> posts = 0;
    std::atomic<int> tooLarge = 0;
};

TEST_F(BeastHttpServerTest, postsOnAnyPathReachTheHandlerOverOneKeptConnection) {
    LoopbackConnection connection(port);
    for (const auto& target : {"/", "/a/b?c=1"}) {
        auto reply = connection.exchange(rawPost("hello", {"Host: 127.0.0.1", "X-Probe: yes"}, "POST", target));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, std::string(target) + "|yes|hello");
        EXPECT_EQ(reply->headers["Content-Type"], "application/json");
    }
    EXPECT_EQ(posts, 2);
}

TEST_F(BeastHttpServerTest, otherMethodsGet405WithoutTheHandler) {
    for (const auto& method : {"GET", "OPTIONS", "PUT"}) {
        auto reply = postOnce(port, "", {});
        LoopbackConnection connection(port);
        reply = connection.exchange(rawPost("", {"Host: 127.0.0.1", "Origin: http://127.0.0.1:9",
                                                 "Access-Control-Request-Method: POST"},
                                            method));
        ASSERT_TRUE(reply) << method;
        EXPECT_EQ(reply->status, 405) << method;
        EXPECT_EQ(reply->headers.count("Access-Control-Allow-Origin"), 0u) << method;
    }
    EXPECT_EQ(posts, 3); // the empty posts only
}

TEST_F(BeastHttpServerTest, aBodyPastTheLimitIsRefusedWithoutBeingRead) {
    LoopbackConnection declared(port);
    auto reply = declared.exchange("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                   std::to_string(platform::maxHttpRequestBodyBytes + 1) + "\r\n\r\n");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 413);
    EXPECT_EQ(reply->body, "large:0");
    EXPECT_FALSE(declared.exchange("more")); // the connection is closed

    LoopbackConnection chunked(port);
    std::string text = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string chunk(1024 * 1024, 'x');
    for (int i = 0; i < 5; ++i) text += "100000\r\n" + chunk + "\r\n";
    text += "0\r\n\r\n";
    reply = chunked.exchange(text);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 413);
    EXPECT_EQ(tooLarge, 2);
    EXPECT_EQ(posts, 0);

    EXPECT_EQ(postOnce(port, std::string(platform::maxHttpRequestBodyBytes, 'y'), {})->status, 200);
}

TEST_F(BeastHttpServerTest, stopsAndStartsAgainOnTheSamePort) {
    LoopbackConnection open(port);
    ASSERT_TRUE(open.exchange(rawPost("a", {})));
    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(open.exchange(rawPost("b", {}))); // open connections are closed too
    EXPECT_FALSE(postOnce(port, "c", {}));
    ASSERT_TRUE(server.start("127.0.0.1", port, {[](const HttpRequest&) { return HttpResponse{200, "text/plain", "again"}; }}));
    EXPECT_EQ(postOnce(port, "d", {})->body, "again");
}

TEST_F(BeastHttpServerTest, aTakenPortOrAForeignAddressFailsToStart) {
    BeastHttpServer second;
    auto started = second.start("127.0.0.1", port, {[](const HttpRequest&) { return HttpResponse{}; }});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), platform::NetError::addressInUse);
    EXPECT_FALSE(second.isRunning());
    EXPECT_EQ(second.start("not an address", 0, {}).error(), platform::NetError::invalidAddress);
    EXPECT_EQ(second.start("192.0.2.1", 0, {}).error(), platform::NetError::invalidAddress);
    EXPECT_EQ(server.start("127.0.0.1", 0, {}).error(), platform::NetError::failed); // already running
}

// Any local process may open connections and leave them idle. With the descriptors the process may hold just
// enough for them and a little more, a real post still gets its answer.
TEST_F(BeastHttpServerTest, aCrowdOfIdleConnectionsDoesNotShutOutAGoodPost) {
    constexpr std::size_t crowdSize = 2000;
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const auto open = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                        std::filesystem::directory_iterator()));
    rlimit tight = before;
    // The crowd's own ends, and room for fewer server ends than the crowd has.
    tight.rlim_cur = open + crowdSize + 200;
    ASSERT_LE(tight.rlim_cur, before.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);

    boost::asio::io_context io;
    std::vector<boost::asio::ip::tcp::socket> crowd;
    crowd.reserve(crowdSize);
    for (std::size_t i = 0; i < crowdSize; ++i) {
        boost::asio::ip::tcp::socket socket(io);
        boost::system::error_code ec;
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
        if (!ec) crowd.push_back(std::move(socket));
    }
    EXPECT_EQ(crowd.size(), crowdSize);

    auto post = std::async(std::launch::async, [port = port] { return postOnce(port, "hello", {"Host: 127.0.0.1"}); });
    const bool answered = post.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(answered);
    // An unanswered post ends when the server goes.
    if (!answered) server.stop();
    const auto reply = post.get();
    crowd.clear();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "/||hello");
}

TEST_F(BeastHttpServerTest, makingRoomClosesAConnectionIdleAfterItsReplyNeverOneStillToSendItsPost) {
    // The first to connect has waited longest, but has not posted yet.
    LoopbackConnection fresh(port);
    ASSERT_TRUE(fresh.connected());
    std::vector<std::unique_ptr<LoopbackConnection>> answered;
    for (int i = 0; i < 127; ++i) {
        answered.push_back(std::make_unique<LoopbackConnection>(port));
        ASSERT_TRUE(answered.back()->exchange(rawPost("idle", {"Host: 127.0.0.1"})));
    }
    // The 129th makes room.
    auto extra = postOnce(port, "extra", {"Host: 127.0.0.1"});
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->body, "/||extra");
    auto late = fresh.exchange(rawPost("late", {"Host: 127.0.0.1"}));
    ASSERT_TRUE(late) << "the connection still to post was closed to make room";
    EXPECT_EQ(late->body, "/||late");
}

// The sockets on the server's port, listening and accepted, in this process.
std::vector<int> serverSockets(std::uint16_t port) {
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_family == AF_INET &&
            ntohs(local.sin_port) == port)
            found.push_back(fd);
    }
    return found;
}

TEST_F(BeastHttpServerTest, noSocketOfTheServerIsInheritedByAProgramItStarts) {
    LoopbackConnection kept(port);
    ASSERT_TRUE(kept.exchange(rawPost("hello", {"Host: 127.0.0.1"})));
    const auto sockets = serverSockets(port);
    EXPECT_EQ(sockets.size(), 2u); // the listening one and the one kept
    for (const int fd : sockets) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
}

TEST(BeastHttpServerTurns, theTurnEndFollowsEveryReplysWorkAndAStopRunsTheLastOne) {
    std::mutex mutex;
    std::condition_variable changed;
    int replied = 0, repliedAtTurnEnd = 0, turns = 0;
    BeastHttpServer server;
    ASSERT_TRUE(server.start("127.0.0.1", 0,
                             {.onPost = [&](const HttpRequest&) {
                                  return HttpResponse{200, "application/json", "{}", [&] {
                                                          std::lock_guard lock(mutex);
                                                          ++replied;
                                                      }};
                              },
                              .afterTurn = [&] {
                                  std::lock_guard lock(mutex);
                                  repliedAtTurnEnd = replied;
                                  ++turns;
                                  changed.notify_all();
                              }}));
    LoopbackConnection connection(*server.port());
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(connection.exchange(rawPost("x", {"Host: 127.0.0.1"})));
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return repliedAtTurnEnd == 20; }));
        EXPECT_LE(turns, 20);
    }
    server.stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(repliedAtTurnEnd, replied);
}

} // namespace
} // namespace quillory::posix
