#include "browser/ExtensionRequestClient.h"

#include "actions/BrowserClickAction.h"
#include "actions/PageNavigationActions.h"
#include "browser/RequestClientTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using B = ExtensionSupportedBrowser;
using testing::RequestClientHarness;

const BrowserRequestError* requestError(const Promise<std::string>& promise) {
    auto failure = promise.failure();
    return failure ? failure->as<BrowserRequestError>() : nullptr;
}

class ExtensionRequestClientTest : public ::testing::Test, protected RequestClientHarness {};

TEST_F(ExtensionRequestClientTest, anAcknowledgedRequestIsFulfilledByItsAnswerAndDropsBothListeners) {
    auto ping = client.requestPing(B::chrome);
    const auto id = lastRequestID();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(endpointListening());
    acknowledge(id);
    loop.advance(10s); // an acknowledged request waits for its answer without limit
    EXPECT_TRUE(ping.response.isPending());
    extensionPosts(R"({"requestID": )" + std::to_string(id + 1000) + R"(, "message": "not mine"})");
    EXPECT_TRUE(ping.response.isPending());
    extensionPosts(R"({"requestID": )" + std::to_string(id) + R"(, "message": "pong"})");
    loop.runUntilIdle();
    ASSERT_TRUE(ping.response.isFulfilled());
    EXPECT_EQ(ping.response.value(), "pong");
    EXPECT_FALSE(endpointListening());
}

TEST_F(ExtensionRequestClientTest, anAnswerBeforeItsAcknowledgementFulfilsTheRequest) {
    auto tab = client.requestCurrentTabInfo(B::chrome);
    const auto id = lastRequestID();
    extensionPosts(R"({"requestID": )" + std::to_string(id) + R"(, "tabID": 4, "tabURL": "https://example.org/a"})");
    loop.advance(5s);
    ASSERT_TRUE(tab.response.isFulfilled());
    EXPECT_EQ(tab.response.value()->tabID, 4);
    EXPECT_EQ(tab.response.value()->tabURL->buffer(), "https://example.org/a");
    acknowledge(id);
    EXPECT_TRUE(tab.response.isFulfilled());
}

TEST_F(ExtensionRequestClientTest, withoutAnAcknowledgementTheRequestFailsAfterExactly3000ms) {
    auto ping = client.requestPing(B::chrome);
    const auto id = lastRequestID();
    EXPECT_TRUE(endpointListening());
    loop.advance(2999ms);
    EXPECT_TRUE(ping.response.isPending());
    loop.advance(1ms);
    loop.runUntilIdle();
    ASSERT_TRUE(ping.response.isRejected());
    EXPECT_EQ(requestError(ping.response)->requestID, id);
    EXPECT_EQ(requestError(ping.response)->error, BrowserRequestErrorType::requestNotAcked);
    EXPECT_FALSE(endpointListening());
    // A late acknowledgement and answer meet no listener.
    acknowledge(id);
    extensionPosts(R"({"requestID": )" + std::to_string(id) + R"(, "message": "pong"})");
    EXPECT_EQ(requestError(ping.response)->error, BrowserRequestErrorType::requestNotAcked);
}

TEST_F(ExtensionRequestClientTest, anErrorAnswerRejectsAtOnceWithTheExtensionsError) {
    auto ping = client.requestPing(B::chrome);
    const auto id = lastRequestID();
    reportError(id + 1000, "tabNotOpen");
    EXPECT_TRUE(ping.response.isPending());
    reportError(id, "noMatchingNodesFound");
    loop.runUntilIdle();
    ASSERT_TRUE(ping.response.isRejected());
    EXPECT_EQ(requestError(ping.response)->error, BrowserRequestErrorType::noMatchingNodesFound);
    EXPECT_EQ(loop.elapsed(), 0ms);
    EXPECT_FALSE(endpointListening());
}

TEST_F(ExtensionRequestClientTest, cancellingAnAcknowledgedRequestDropsBothListenersAndLeavesItPending) {
    auto ping = client.requestPing(B::chrome);
    const auto id = lastRequestID();
    acknowledge(id);
    EXPECT_TRUE(endpointListening());
    ping.cancel();
    EXPECT_FALSE(endpointListening());
    extensionPosts(R"({"requestID": )" + std::to_string(id) + R"(, "message": "pong"})");
    loop.advance(1h);
    EXPECT_TRUE(ping.response.isPending());
    ping.cancel();
}

TEST_F(ExtensionRequestClientTest, cancellingBeforeTheAcknowledgementStopsTheTimeOut) {
    auto ping = client.requestPing(B::chrome);
    ping.cancel();
    EXPECT_FALSE(endpointListening());
    loop.advance(1h);
    EXPECT_TRUE(ping.response.isPending());
}

TEST_F(ExtensionRequestClientTest, anUnreachableExtensionGetsNothingAndItsRequestsFailAfter3000ms) {
    removePort(B::firefox);
    client.broadcastRecordingStarting();
    EXPECT_EQ(envelopes(chromePort).size(), 1u);
    auto ping = client.requestPing(B::firefox);
    EXPECT_TRUE(envelopes(firefoxPort).empty());
    loop.advance(3000ms);
    loop.runUntilIdle();
    ASSERT_TRUE(ping.response.isRejected());
    EXPECT_EQ(requestError(ping.response)->error, BrowserRequestErrorType::requestNotAcked);

    publishPort(B::firefox, "64 09");
    auto again = client.requestPing(B::firefox);
    EXPECT_EQ(http.calls().size(), 1u);
    EXPECT_EQ(log.count("Invalid port file for"), 1u);
}

} // namespace
} // namespace quillory
