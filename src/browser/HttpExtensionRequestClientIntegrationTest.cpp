// The request client over sockets: the real endpoint on a port chosen here, the real HTTP client, and a fake
// extension that listens on the port its port file names and answers by posting to the endpoint.

#include "actions/BrowserClickAction.h"
#include "browser/testing/BrowserTesting.h"
#include "browser/HttpExtensionRequestClient.h"
#include "platform/posix/BeastHttpClient.h"
#include "platform/posix/BeastHttpServer.h"
#include "platform/posix/testing/LoopbackClientTesting.h"
#include "platform/posix/testing/LoopbackServerTesting.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/testing/TemporaryFolderTesting.h"
#include "platform/sim/SimBundle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using B = ExtensionSupportedBrowser;

// Waits, with a bound, for something another thread does.
template <class Predicate> bool eventually(Predicate done) {
    for (auto limit = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < limit;) {
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

class ExtensionRequestClientIntegrationTest : public ::testing::Test {
protected:
    ExtensionRequestClientIntegrationTest() {
        const auto portFile = ports.portFilePath(B::chrome);
        std::filesystem::create_directories(portFile.parent_path());
        std::ofstream(portFile) << extension.port() << "\n";
        extension.answer("/", {200, R"({"success":true})"});
    }
    ~ExtensionRequestClientIntegrationTest() override { EXPECT_TRUE(dispatcher.drain()); }

    // The message object of the extension's `index`th request.
    json::Object receivedMessage(std::size_t index) {
        EXPECT_TRUE(extension.waitForRequests(index + 1));
        auto envelope = json::parse(extension.bodies().at(index));
        EXPECT_TRUE(envelope) << extension.bodies().at(index);
        return envelope->as_object().at("message").as_object();
    }
    void extensionPosts(const std::string& body) {
        // The endpoint starts on its own queue once the request's listeners are in; wait for it as a busy
        // machine may still be starting it when the request reaches the extension.
        ASSERT_TRUE(eventually([&] { return server.isRunning(); }));
        auto reply = posix::postOnce(endpointPort, body,
                                     {"Host: 127.0.0.1:" + std::to_string(endpointPort), "Content-Type: application/json",
                                      "Origin: chrome-extension://abcdefghijklmnopabcdefghijklmnop"});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
    static std::string id(const json::Object& message) { return std::to_string(message.at("requestID").as_int64()); }

    testing::TemporaryFolder temp;
    posix::PosixFileSystem files{platform::KnownFolders::underHome(temp.path())};
    sim::SimBundle bundle;
    testing::RecordingLog log;
    testing::DrainableDispatcher dispatcher;
    const std::uint16_t endpointPort = posix::freeLoopbackPort();
    posix::BeastHttpServer server;
    WebServer webServer{{server, dispatcher, log, bundle, {}, {}, endpointPort}};
    posix::LoopbackTestServer extension;
    ExtensionPortReader ports{files, bundle, log};
    posix::BeastHttpClient http{dispatcher.mainQueue()};
    HttpExtensionRequestClient client{{webServer, http, ports, dispatcher.mainQueue()}};
};

TEST_F(ExtensionRequestClientIntegrationTest, theExtensionAcknowledgesAndAnswersThroughTheEndpoint) {
    auto tab = client.requestCurrentTabInfo(B::chrome);
    const auto message = receivedMessage(0);
    EXPECT_EQ(message.at("requestType"), "currentTabInfo");
    EXPECT_EQ(extension.requests().at(0), "POST /");
    extensionPosts(R"({"requestID": )" + id(message) + R"(, "ack": 1})");
    extensionPosts(R"({"requestID": )" + id(message) + R"(, "tabID": 12, "tabURL": "https://example.org/"})");
    ASSERT_TRUE(eventually([&] { return !tab.response.isPending(); }));
    ASSERT_TRUE(tab.response.isFulfilled());
    EXPECT_EQ(tab.response.value()->tabID, 12);
    // Both listeners are gone, so the endpoint stops.
    EXPECT_TRUE(eventually([&] { return !server.isRunning(); }));
}

TEST_F(ExtensionRequestClientIntegrationTest, anAcknowledgedRequestWaitsUntilCancelled) {
    auto version = client.requestVersionInfo(B::chrome);
    const auto message = receivedMessage(0);
    extensionPosts(R"({"requestID": )" + id(message) + R"(, "ack": 1})");
    ASSERT_TRUE(dispatcher.drain());
    EXPECT_TRUE(version.response.isPending());
    EXPECT_TRUE(server.isRunning());
    version.cancel();
    EXPECT_TRUE(eventually([&] { return !server.isRunning(); }));
    EXPECT_TRUE(version.response.isPending());
}

TEST_F(ExtensionRequestClientIntegrationTest, anErrorAnswerRejectsTheRequest) {
    auto version = client.requestVersionInfo(B::chrome);
    const auto message = receivedMessage(0);
    extensionPosts(R"({"requestID": )" + id(message) + R"(, "error": "tabNotOpen"})");
    ASSERT_TRUE(eventually([&] { return !version.response.isPending(); }));
    ASSERT_TRUE(version.response.isRejected());
    EXPECT_EQ(version.response.failure()->as<BrowserRequestError>()->error, BrowserRequestErrorType::tabNotOpen);
}

TEST_F(ExtensionRequestClientIntegrationTest, notificationsReachTheExtensionsThatPublishedAPort) {
    client.broadcastRecordingStopping(); // Firefox has no port file
    EXPECT_EQ(receivedMessage(0).at("notificationType"), "recording stopping");
    client.broadcastAbort();
    EXPECT_EQ(receivedMessage(1).at("notificationType"), "abort");
    EXPECT_EQ(extension.requests().size(), 2u);
}

} // namespace
} // namespace quillory
