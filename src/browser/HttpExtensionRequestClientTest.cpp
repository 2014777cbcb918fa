#include "browser/HttpExtensionRequestClient.h"

#include "actions/BrowserClickAction.h"
#include "actions/NewTabNavigationAction.h"
#include "browser/testing/RequestClientTesting.h"
#include "elements/ListElementIdentifier.h"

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

namespace quillory {
namespace {

BrowserElementHandlePtr handle(std::string text, std::optional<std::string> ariaLabel = std::nullopt,
                               bool identified = false) {
    BrowserElementHandle::Fields f;
    f.nodeName = "BUTTON";
    f.textContent = std::move(text);
    f.ariaLabel = std::move(ariaLabel);
    if (identified) f.identifyingNodeType = IdentifyingNodeType::make("parentStructure", nullptr);
    f.pageAreaPortion = 0.25;
    f.uniqueClasses = {"primary"};
    return BrowserElementHandle::make(std::move(f));
}

struct StepParts {
    BrowserElementHandlePtr own = handle("Mute all");
    BrowserElementHandlePtr listAncestor;
    std::optional<std::vector<std::int64_t>> indexPath;
    ListElementIdentifier identifier = ListElementIdentifier::first();
    BrowserClickTargetStrategy strategy = BrowserClickTargetStrategy::element();
    std::optional<Point> pageRelative;
};

std::shared_ptr<BrowserClickAction> clickStep(StepParts p) {
    auto step = std::make_shared<BrowserClickAction>(
        ExtensionSupportedBrowser::chrome, boost::urls::url("https://example.org/page"), std::nullopt, p.own, 0, 1,
        ModifierSet{}, 0, Point{3, 4}, p.listAncestor, p.indexPath, p.pageRelative, Point{}, Size{}, Point{},
        std::nullopt, p.strategy, std::nullopt);
    step->setListElementIdentifier(p.identifier);
    return step;
}

// The handle dictionary of `handle(text)`.
std::string handleKeys(std::string_view text) {
    return R"("nodeName":"BUTTON","textContent":")" + std::string(text) +
           R"(","placeholder":"","type":"","href":"","value":"","name":"","ariaLabel":"","identifyingNodeTypeString":"","identifyingNodeHandle":"","parentStructure":"","grandparentStructure":"","nodeAdditionTriggeringActionID":"","pageAreaPortion":0.25,"uniqueRole":"","uniqueClasses":["primary"])";
}

std::string replaced(std::string text, std::string_view placeholder, std::string_view value) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

class ExtensionRequestGoldenTest : public ::testing::Test, protected RequestClientHarness {};

TEST_F(ExtensionRequestGoldenTest, everyRequestAndNotificationIsPostedInItsExactForm) {
    NeighboringBrowserElement neighbor{Edge::leading, handle("Name"), Point{1, 2}};
    const auto fullClick = clickStep({.listAncestor = handle("list"), .indexPath = std::vector<std::int64_t>{0, 2},
                                      .identifier = ListElementIdentifier::nthFromLast(2),
                                      .strategy = BrowserClickTargetStrategy::neighborRelative(neighbor),
                                      .pageRelative = Point{5, 6}});
    const auto plainClick = clickStep({});
    const NewTabNavigationAction newTab({"Chrome", "com.google.Chrome"}, "example.org/new", std::nullopt,
                                        std::nullopt, 0);
    struct Case {
        const char* what;
        std::function<void()> send;
        std::string action; // the step whose id is "@ACTION@"
        std::string expected;
        std::uint16_t port = chromePort;
    };
    const std::vector<Case> cases{
        {"ping", [&] { (void)client.requestPing(B::chrome); }, "",
         R"({"message":{"requestType":"ping","requestID":@ID@}})"},
        {"current tab", [&] { (void)client.requestCurrentTabInfo(B::firefox); }, "",
         R"({"message":{"requestType":"currentTabInfo","requestID":@ID@}})", firefoxPort},
        {"version", [&] { (void)client.requestVersionInfo(B::chrome); }, "",
         R"({"message":{"requestType":"versionInfo","requestID":@ID@}})"},
        {"focused select bounds", [&] { (void)client.requestFocusedSelectBounds(B::chrome); }, "",
         R"({"message":{"requestType":"action","requestID":@ID@,"actionType":"focusedSelectBounds"}})"},
        {"new-tab navigation", [&] { (void)client.requestNewTabNavigation(B::chrome, newTab); }, newTab.id().string(),
         R"({"message":{"requestType":"action","requestID":@ID@,"actionType":"newTabNavigation","actionID":"@ACTION@","url":"example.org/new"}})"},
        {"sibling handles", [&] { (void)client.requestSiblingHandles(B::chrome, *plainClick, std::nullopt); },
         plainClick->id().string(),
         R"({"message":{"requestType":"action","requestID":@ID@,"actionID":"@ACTION@","actionType":"getSiblingHandles","nodeIndexHint":null,"offsetLocation":[3,4],)" +
             handleKeys("Mute all") +
             R"(,"browserClickTargetStrategy":"element","toggleableWordPair":["Mute","Unmute"]},"url":"https://example.org/page"})"},
        {"click", [&] { (void)client.requestClick(B::chrome, *fullClick, nullptr, 3); }, fullClick->id().string(),
         R"({"message":{"requestType":"action","requestID":@ID@,"actionID":"@ACTION@","actionType":"click","nodeIndexHint":3,"offsetLocation":[3,4],)" +
             handleKeys("Mute all") + R"(,"listAncestorHandle":{)" + handleKeys("list") +
             R"(},"listAncestorIndexPathToElement":[0,2],"listElementIdentifierTypeString":"nthFromLast","listElementIdentifierIndex":2,"browserClickTargetStrategy":"neighborRelative","neighboringElement":{"edge":1,"handle":{)" +
             handleKeys("Name") +
             R"(},"neighborEdgeToNodeCenterOffset":[1,2]},"toggleableWordPair":["Mute","Unmute"],"pageRelativeLocation":[5,6]},"url":"https://example.org/page"})"},
        {"new macro starting", [&] { client.broadcastNewMacroStarting(); }, "",
         R"({"message":{"notificationType":"new macro starting"}})"},
        {"recording starting", [&] { client.broadcastRecordingStarting(); }, "",
         R"({"message":{"notificationType":"recording starting"}})"},
        {"recording stopping", [&] { client.broadcastRecordingStopping(); }, "",
         R"({"message":{"notificationType":"recording stopping"}})"},
        {"abort", [&] { client.broadcastAbort(); }, "", R"({"message":{"notificationType":"abort"}})"},
        {"theme change", [&] { client.broadcastNotification("theme change"); }, "",
         R"({"message":{"notificationType":"theme change"}})"},
        {"downloads", [&] { client.sendConcurrentDownloadsStatus(B::firefox); }, "",
         R"({"message":{"notificationType":"concurrentDownloadsStatus","maxNumConcurrentDownloads":5}})",
         firefoxPort},
    };
    for (const auto& c : cases) {
        const auto before = http.calls().size();
        c.send();
        const auto calls = http.calls();
        ASSERT_GT(calls.size(), before) << c.what;
        const auto& call = calls[before];
        EXPECT_EQ(call.url, "http://127.0.0.1:" + std::to_string(c.port)) << c.what;
        auto expected = replaced(c.expected, "@ACTION@", c.action);
        if (expected.find("@ID@") != std::string::npos)
            expected = replaced(expected, "@ID@", std::to_string(lastRequestID(c.port)));
        EXPECT_EQ(call.body, expected) << c.what;
        // A notification goes to both browsers, Chrome first, except the download status.
        const bool broadcast = c.expected.find("notificationType") != std::string::npos && c.port == chromePort;
        EXPECT_EQ(calls.size() - before, broadcast ? 2u : 1u) << c.what;
        if (broadcast) {
            EXPECT_EQ(calls.back().url, "http://127.0.0.1:" + std::to_string(firefoxPort));
        }
    }
}

TEST(ExtensionRequestObjects, optionalKeysFollowTheStep) {
    const auto has = [](const json::Object& o, const char* key) { return o.contains(key); };
    // A list ancestor without an index path sends no list keys.
    auto noPath = browserActionRequest(*clickStep({.listAncestor = handle("list")}), nullptr, std::nullopt, "click", 1);
    for (const char* key : {"listAncestorHandle", "listAncestorIndexPathToElement", "listElementIdentifierTypeString",
                            "listElementIdentifierIndex", "neighboringElement", "pageRelativeLocation"})
        EXPECT_FALSE(has(noPath, key)) << key;
    EXPECT_TRUE(noPath.at("nodeIndexHint").is_null());

    auto first = browserActionRequest(
        *clickStep({.listAncestor = handle("list"), .indexPath = std::vector<std::int64_t>{1}}), nullptr, 0, "click", 1);
    EXPECT_EQ(first.at("listElementIdentifierTypeString"), "first");
    EXPECT_FALSE(has(first, "listElementIdentifierIndex"));
    EXPECT_EQ(first.at("nodeIndexHint"), 0);

    // A handle with an identifying node type gets no toggle pair, whatever its text.
    auto identified =
        browserActionRequest(*clickStep({.own = handle("Mute all", std::nullopt, true)}), nullptr, {}, "click", 1);
    EXPECT_FALSE(has(identified, "toggleableWordPair"));
    // The aria label, when there is one, is where the toggle word is looked for.
    auto labelled = browserActionRequest(*clickStep({.own = handle("Mute all", "Volume")}), nullptr, {}, "click", 1);
    EXPECT_FALSE(has(labelled, "toggleableWordPair"));

    // A replacement handle gives the handle keys; the toggle pair still comes from the step's own handle.
    auto replacement = browserActionRequest(*clickStep({}), handle("Other"), {}, "click", 1);
    EXPECT_EQ(replacement.at("textContent"), "Other");
    EXPECT_EQ(replacement.at("toggleableWordPair"), (json::Array{"Mute", "Unmute"}));
    auto replacedByToggle = browserActionRequest(*clickStep({.own = handle("Save")}), handle("Mute"), {}, "click", 1);
    EXPECT_FALSE(has(replacedByToggle, "toggleableWordPair"));
}

} // namespace
} // namespace quillory
