#include "platform/gtk/WebView.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
// After Boost's: X's Bool and Status would break it.
#include "platform/gtk/testing/GtkDesktopTesting.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quillory::gtk {
namespace {

using platform::ScriptBody;
using testing::pumpFor;
using testing::pumpUntil;

// The page posts on loading (a JSON string, an object and a number), echoes every message it is given, and
// holds frames and links that try to reach the program from elsewhere.
constexpr const char* pageHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"><script src="page.js"></script>
<style>body { font: 18px sans-serif; color: #223; } iframe { width: 120px; height: 40px; }</style></head>
<body><h1>Quillory page</h1><p id="got">no message yet</p>
<p><a id="away" href="https://example.org/">to example.org</a> <a id="sibling" href="other.html">to other.html</a>
<a id="window" href="other.html" target="_blank">in a new window</a></p>
<iframe srcdoc="<script>webkit.messageHandlers.messageHandler.postMessage('{&quot;type&quot;:&quot;fromFrame&quot;}')</script>"></iframe>
<iframe src="data:text/html,<script>webkit.messageHandlers.messageHandler.postMessage('{&quot;type&quot;:&quot;fromFrame&quot;}')</script>"></iframe>
<iframe src="other.html"></iframe>
<iframe src="index.html"></iframe>
</body></html>
)";
constexpr const char* pageScript = R"(
function post(message) { window.webkit.messageHandlers.messageHandler.postMessage(JSON.stringify(message)); }
window.onMessageFromApp = function (message) {
  document.getElementById('got').textContent = 'got ' + JSON.stringify(message);
  post({type: 'echo', message: message});
  if (message.type === 'where') {
    var r = document.getElementById(message.id).getBoundingClientRect();
    post({type: 'rect', x: r.x, y: r.y, width: r.width, height: r.height});
  }
};
post({type: 'appLoaded'});
window.webkit.messageHandlers.messageHandler.postMessage({type: 'object'});
window.webkit.messageHandlers.messageHandler.postMessage(7.5);
)";
constexpr const char* otherHtml =
    R"(<script>webkit.messageHandlers.messageHandler.postMessage('{"type":"fromFrame"}')</script>other page)";

// The page's folder (its name has a space and an accent, as a user's folders may) in a window of its own.
class WebViewDesktopTest : public testing::GtkDesktopTest {
protected:
    void SetUp() override {
        GtkDesktopTest::SetUp();
        if (HasFatalFailure()) return;
        // Made ahead, as the program makes its editor's view: the empty document it started with gives way to the
        // page, and the frame check holds from then on.
        views.prepareAhead();
        view = std::static_pointer_cast<WebView>(views.create());
        folder = pageFolder.path();
        ASSERT_FALSE(folder.empty());
        std::ofstream(folder / "index.html") << pageHtml;
        std::ofstream(folder / "page.js") << pageScript;
        std::ofstream(folder / "other.html") << otherHtml;

        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), "Quillory web view");
        gtk_window_set_default_size(GTK_WINDOW(window), 640, 420);
        gtk_container_add(GTK_CONTAINER(window), view->widget());
        view->addScriptMessageHandler("messageHandler", [this](const ScriptBody& body) { received.push_back(body); });
        view->setTransparentBackground();
        gtk_widget_show_all(window);
        view->loadFile(folder / "index.html", folder);
        ASSERT_TRUE(pumpUntil([&] { return indexOf(R"({"type":"appLoaded"})") >= 0; })) << "the page did not load";
    }
    void TearDown() override {
        // The window as a user sees it, once the page has painted its last change; kept whether or not the
        // test passed.
        pumpFor(std::chrono::milliseconds(150));
        keepScreenshot("window");
        if (window) gtk_widget_destroy(window);
        view.reset();
        GtkDesktopTest::TearDown();
    }

    // The index of the first string body equal to `text`, or -1.
    int indexOf(const std::string& text) const {
        for (std::size_t i = 0; i < received.size(); ++i)
            if (auto* s = std::get_if<std::string>(&received[i]); s && *s == text) return int(i);
        return -1;
    }
    // The page's posts of one type, as objects.
    std::vector<boost::json::object> posted(std::string_view type) const {
        std::vector<boost::json::object> found;
        for (auto& body : received)
            if (auto* s = std::get_if<std::string>(&body)) {
                auto json = boost::json::parse(*s);
                auto* kind = json.as_object().at("type").if_string();
                if (kind && *kind == type) found.push_back(json.as_object());
            }
        return found;
    }
    std::vector<boost::json::value> echoes() const {
        std::vector<boost::json::value> found;
        for (auto& echo : posted("echo"))
            found.push_back(echo.at("message"));
        return found;
    }
    // Clicks the middle of a page element with the pointer, as a person does.
    void clickElement(const std::string& elementId) {
        const auto before = posted("rect").size();
        view->evaluateJavaScript(R"(window.onMessageFromApp({"type":"where","id":")" + elementId + R"("}))");
        ASSERT_TRUE(pumpUntil([&] { return posted("rect").size() > before; }));
        const auto rect = posted("rect").back();
        click(testing::screenPoint(view->widget(),
                                   rect.at("x").to_number<double>() + rect.at("width").to_number<double>() / 2,
                                   rect.at("y").to_number<double>() + rect.at("height").to_number<double>() / 2));
    }
    std::string shownUri() const { return webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view->widget())); }

    quillory::testing::TemporaryFolder pageFolder{"quillory pagé "};
    std::filesystem::path folder;
    GtkWidget* window = nullptr;
    WebViews views;
    std::shared_ptr<WebView> view;
    std::vector<ScriptBody> received;
};

TEST_F(WebViewDesktopTest, thePagePostsJsonTextAndReceivesObjects) {
    // What the page posted on loading, each as its kind.
    ASSERT_TRUE(pumpUntil([&] { return received.size() >= 3; }));
    EXPECT_EQ(std::get<boost::json::value>(received[1]), boost::json::parse(R"({"type":"object"})"));
    EXPECT_EQ(std::get<double>(received[2]), 7.5);

    const std::string message = "{\"type\":\"render\",\"text\":\"\\\"); alert(1); (\\\" \\u2028 é\",\"n\":[1,2]}";
    view->evaluateJavaScript("window.onMessageFromApp(" + message + ")");
    ASSERT_TRUE(pumpUntil([&] { return !echoes().empty(); })) << "no echo";
    EXPECT_EQ(echoes().at(0), boost::json::parse(message)) << "the page got an object, not a string, and intact";

    view->removeScriptMessageHandler("messageHandler");
    const auto before = received.size();
    view->evaluateJavaScript(R"(window.onMessageFromApp({"type":"render","n":2}))");
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(received.size(), before) << "nothing is heard once the handler is gone";
}

TEST_F(WebViewDesktopTest, thePageKeepsNothingOnDisk) {
    ASSERT_TRUE(pumpUntil([&] { return received.size() >= 3; }));
    // WebKit's default context would keep its cache, storage and HSTS list in the user's own folders.
    auto* page = WEBKIT_WEB_VIEW(view->widget());
    EXPECT_TRUE(webkit_web_view_is_ephemeral(page));
    auto* data = webkit_web_context_get_website_data_manager(webkit_web_view_get_context(page));
    EXPECT_TRUE(webkit_website_data_manager_is_ephemeral(data));
    EXPECT_EQ(webkit_website_data_manager_get_base_cache_directory(data), nullptr);
    EXPECT_EQ(webkit_website_data_manager_get_base_data_directory(data), nullptr);
}

TEST_F(WebViewDesktopTest, framesLinksAndWindowsNeverReachTheProgram) {
    const std::string own = shownUri();
    EXPECT_EQ(own.rfind("file://", 0), 0u);
    // A new window needs a view from a "create" handler; the web view must stop that signal before any other
    // handler could hand one over.
    int windowsAskedFor = 0;
    g_signal_connect(view->widget(), "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer count) -> GtkWidget* {
                         ++*static_cast<int*>(count);
                         return nullptr;
                     }),
                     &windowsAskedFor);
    clickElement("away");
    pumpFor(std::chrono::milliseconds(500));
    EXPECT_EQ(shownUri(), own) << "the link was followed";
    view->evaluateJavaScript("document.getElementById('sibling').click(); document.getElementById('window').click()");
    view->evaluateJavaScript("window.open('other.html'); location.href = 'data:text/html,<p>elsewhere</p>'");
    pumpFor(std::chrono::milliseconds(700));
    EXPECT_EQ(shownUri(), own);
    EXPECT_EQ(windowsAskedFor, 0);
    EXPECT_EQ(indexOf(R"({"type":"fromFrame"})"), -1) << "a frame's message was delivered";
    EXPECT_EQ(std::count_if(received.begin(), received.end(),
                            [](auto& b) {
                                return std::holds_alternative<std::string>(b) &&
                                       std::get<std::string>(b) == R"({"type":"appLoaded"})";
                            }),
              1)
        << "the page loaded again, or into a frame of its own";

    // Still the same page, still listening.
    view->evaluateJavaScript(R"(window.onMessageFromApp({"type":"ping"}))");
    ASSERT_TRUE(
        pumpUntil([&] { return !echoes().empty() && echoes().back() == boost::json::parse(R"({"type":"ping"})"); }));
}

TEST_F(WebViewDesktopTest, aViewDestroyedWithItsWindowTakesNoMoreCalls) {
    gtk_widget_destroy(window);
    window = nullptr;
    view->evaluateJavaScript(R"(window.onMessageFromApp({"type":"ping"}))");
    view->setTransparentBackground();
    view->loadFile(folder / "index.html", folder);
    view->removeScriptMessageHandler("messageHandler");
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(echoes().empty());
}

} // namespace
} // namespace quillory::gtk
