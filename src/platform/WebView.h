#pragma once

#include "platform/Types.h"
#include "platform/ViewTree.h"

#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace quillory::platform {

// What a page posts to a script message handler: a string or a number as they are, anything else as its JSON.
using ScriptBody = std::variant<std::string, double, boost::json::value>;

// A web view showing one local page of the program's own resources. Only that page's main frame is heard:
// messages from any other frame or document are dropped here, and every navigation away from the page,
// every sub-frame and every new window is refused. Main thread only.
class WebView {
public:
    virtual ~WebView() = default;
    virtual void setTransparentBackground() = 0;
    // Shows `file`, which may read what lies in `readAccessFolder`. A file outside that folder is not loaded.
    virtual void loadFile(const Path& file, const Path& readAccessFolder) = 0;
    // The page posts with window.webkit.messageHandlers.<name>.postMessage(body). A second handler of the same
    // name replaces the first.
    virtual void addScriptMessageHandler(std::string name, std::function<void(const ScriptBody&)> handler) = 0;
    virtual void removeScriptMessageHandler(std::string_view name) = 0;
    // Hears what the frame check dropped (a post from a document other than the page), to say so in a log.
    virtual void setDroppedMessageHandler(std::function<void(const ScriptBody&)> handler) {
        droppedMessageHandler_ = std::move(handler);
    }
    // Runs `source` in the page's main frame. There is no result and no error: a page that has not loaded yet,
    // or throws, loses it.
    virtual void evaluateJavaScript(std::string source) = 0;

protected:
    void reportDropped(const ScriptBody& body) const {
        if (droppedMessageHandler_) droppedMessageHandler_(body);
    }

private:
    std::function<void(const ScriptBody&)> droppedMessageHandler_;
};

// Whether `file` lies inside `folder` (at any depth), judged on the lexically normal absolute paths: ".." cannot
// step out.
bool liesInFolder(const Path& file, const Path& folder);

// The per-node object of a web-view node: the toolkit places this web view's own widget there.
class WebViewNodeController final : public RepresentableController {
public:
    explicit WebViewNodeController(std::shared_ptr<WebView> webView) : webView_(std::move(webView)) {}
    const std::shared_ptr<WebView>& webView() const { return webView_; }

private:
    std::shared_ptr<WebView> webView_;
};

class WebViews {
public:
    virtual ~WebViews() = default;
    virtual std::shared_ptr<WebView> create() = 0;
};

} // namespace quillory::platform
