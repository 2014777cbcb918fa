#include "platform/sim/SimWebView.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <optional>

namespace quillory::sim {
namespace {

using platform::ScriptBody;

constexpr const char* pageFile = "/res/macro-detail-web-view/dist/index.html";
constexpr const char* pageFolder = "/res/macro-detail-web-view/dist";

TEST(SimWebView, whatIsEvaluatedBeforeThePageHasLoadedIsLost) {
    SimWebView view;
    view.evaluateJavaScript(R"(window.onMessageFromApp({"n":1}))"); // nothing asked for yet
    view.loadFile(pageFile, pageFolder);
    view.evaluateJavaScript(R"(window.onMessageFromApp({"n":2}))"); // still loading
    ASSERT_TRUE(view.load());
    view.evaluateJavaScript(R"(window.onMessageFromApp({"n":3}))");
    EXPECT_EQ(view.droppedCount(), 2u);
    EXPECT_EQ(view.evaluated(), std::vector<std::string>{R"(window.onMessageFromApp({"n":3}))"});
    ASSERT_EQ(view.messagesFromApp().size(), 1u);
    EXPECT_EQ(view.messagesFromApp()[0], boost::json::parse(R"({"n":3})"));
    EXPECT_FALSE(view.load()) << "nothing is loading any more";
}

TEST(SimWebView, aPageWithoutTheFunctionRunsSourcesButReceivesNoMessages) {
    SimWebView view;
    view.loadFile(pageFile, pageFolder);
    view.load(false);
    view.evaluateJavaScript(R"(window.onMessageFromApp({"n":1}))");
    EXPECT_EQ(view.evaluated().size(), 1u);
    EXPECT_TRUE(view.messagesFromApp().empty());
    EXPECT_EQ(view.droppedCount(), 0u);
}

TEST(SimWebView, onlyTheExactCallWithAJsonArgumentReachesThePage) {
    struct Case {
        const char* source;
        std::optional<const char*> message; // the JSON the page's function receives
    };
    const Case cases[] = {
        {R"(window.onMessageFromApp({"type":"render","actions":[]}))", R"({"type":"render","actions":[]})"},
        // Text that would break out of a hand-built call arrives intact once encoded.
        {"window.onMessageFromApp({\"text\":\"\\\"); alert(1); (\\\"\\u2028\"})",
         "{\"text\":\"\\\"); alert(1); (\\\"\\u2028\"}"},
        {R"(window.onMessageFromApp({"text":""); alert(1); (""}))", std::nullopt}, // the same text unescaped
        {R"(window.onMessageFromApp("{\"type\":\"render\"}"))",
         R"("{\"type\":\"render\"}")"}, // a string, not an object
        {R"(window.onMessageFromApp({"type":"render"});)", std::nullopt},
        {R"(window.onMessageFromApp({type:"render"}))", std::nullopt},
        {R"(onMessageFromApp({"type":"render"}))", std::nullopt},
        {"document.title", std::nullopt},
    };
    for (const auto& c : cases) {
        SimWebView view;
        view.loadFile(pageFile, pageFolder);
        view.load();
        view.evaluateJavaScript(c.source);
        ASSERT_EQ(view.evaluated().size(), 1u) << c.source;
        if (c.message) {
            ASSERT_EQ(view.messagesFromApp().size(), 1u) << c.source;
            EXPECT_EQ(view.messagesFromApp()[0], boost::json::parse(*c.message)) << c.source;
        } else {
            EXPECT_TRUE(view.messagesFromApp().empty()) << c.source;
        }
    }
}

TEST(SimWebView, thePageIsHeardOnlyFromItsMainFrameOnceLoaded) {
    SimWebView view;
    std::vector<ScriptBody> received;
    view.addScriptMessageHandler("messageHandler", [&](const ScriptBody& body) { received.push_back(body); });
    view.loadFile(pageFile, pageFolder);
    EXPECT_FALSE(view.post("messageHandler", std::string(R"({"type":"appLoaded"})"))) << "still loading";
    view.load();
    EXPECT_TRUE(view.post("messageHandler", std::string(R"({"type":"appLoaded"})")));
    EXPECT_TRUE(view.post("messageHandler", boost::json::parse(R"({"type":"appLoaded"})")));
    EXPECT_TRUE(view.post("messageHandler", 2.5));
    EXPECT_FALSE(view.post("otherHandler", std::string("x")));
    EXPECT_FALSE(view.postFromForeignFrame("messageHandler", std::string(R"({"type":"updateAction"})")));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(std::get<std::string>(received[0]), R"({"type":"appLoaded"})");
    EXPECT_TRUE(std::holds_alternative<boost::json::value>(received[1]));
    EXPECT_EQ(std::get<double>(received[2]), 2.5);

    view.removeScriptMessageHandler("messageHandler");
    EXPECT_FALSE(view.post("messageHandler", std::string("x")));
    EXPECT_EQ(received.size(), 3u);
}

TEST(SimWebView, aHandlerMayRemoveItselfWhileItRuns) {
    SimWebView view;
    int calls = 0;
    view.addScriptMessageHandler("messageHandler", [&](const ScriptBody&) {
        ++calls;
        view.removeScriptMessageHandler("messageHandler");
    });
    view.loadFile(pageFile, pageFolder);
    view.load();
    EXPECT_TRUE(view.post("messageHandler", std::string("a")));
    EXPECT_FALSE(view.post("messageHandler", std::string("b")));
    EXPECT_EQ(calls, 1);
}

TEST(SimWebView, navigationAwayFromThePageIsRefused) {
    SimWebView view;
    view.loadFile(pageFile, pageFolder);
    view.load();
    const std::string own = view.url();
    EXPECT_EQ(own, std::string("file://") + pageFile);
    for (const char* url : {"https://example.org/", "file:///res/macro-detail-web-view/dist/other.html", "about:blank",
                            "data:text/html,<p>x</p>", "file:///etc/passwd"})
        EXPECT_FALSE(view.navigate(url)) << url;
    EXPECT_EQ(view.url(), own);
    EXPECT_TRUE(view.isLoaded());
    EXPECT_TRUE(view.navigate(own)) << "the page itself loads again";
}

TEST(SimWebView, aFileOutsideItsReadAccessFolderIsNotLoaded) {
    SimWebView view;
    view.loadFile("/res/macro-detail-web-view/dist/../secret.html", pageFolder);
    EXPECT_EQ(view.url(), "");
    EXPECT_FALSE(view.load());
    EXPECT_FALSE(view.reload());
}

TEST(SimWebView, aReloadLosesNothingAlreadyDeliveredAndTheNewPageIsReadyAtOnce) {
    SimWebView view;
    view.loadFile(pageFile, pageFolder);
    view.load();
    view.evaluateJavaScript(R"(window.onMessageFromApp({"n":1}))");
    ASSERT_TRUE(view.reload());
    view.evaluateJavaScript(R"(window.onMessageFromApp({"n":2}))");
    EXPECT_EQ(view.messagesFromApp().size(), 2u);
    EXPECT_EQ(view.droppedCount(), 0u);
}

TEST(SimWebViews, keepTrackOfTheViewsStillAlive) {
    SimWebViews views;
    auto first = views.create();
    {
        auto second = views.create();
        EXPECT_EQ(views.last(), second);
        EXPECT_EQ(views.live().size(), 2u);
    }
    EXPECT_EQ(views.last(), first);
    EXPECT_EQ(views.live().size(), 1u);
    EXPECT_EQ(views.createdCount(), 2u);
    first.reset();
    EXPECT_EQ(views.last(), nullptr);
}

} // namespace
} // namespace quillory::sim
