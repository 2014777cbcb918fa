#include "platform/sim/SimWebView.h"

#include <boost/json/parse.hpp>

namespace quillory::sim {

namespace {

constexpr std::string_view callPrefix = "window.onMessageFromApp(";

std::string fileUrlOf(const platform::Path& file) {
    return "file://" + file.lexically_normal().generic_string();
}

} // namespace

void SimWebView::loadFile(const platform::Path& file, const platform::Path& readAccessFolder) {
    if (!platform::liesInFolder(file, readAccessFolder)) return;
    url_ = fileUrlOf(file);
    state_ = State::loading;
}

void SimWebView::addScriptMessageHandler(std::string name, std::function<void(const platform::ScriptBody&)> handler) {
    handlers_[std::move(name)] = std::move(handler);
}

void SimWebView::removeScriptMessageHandler(std::string_view name) {
    if (auto it = handlers_.find(name); it != handlers_.end()) handlers_.erase(it);
}

void SimWebView::evaluateJavaScript(std::string source) {
    if (state_ != State::loaded) {
        ++dropped_;
        return;
    }
    std::string_view text = source;
    if (definesOnMessage_ && text.starts_with(callPrefix) && text.ends_with(')')) {
        text.remove_prefix(callPrefix.size());
        text.remove_suffix(1);
        boost::system::error_code error;
        auto message = boost::json::parse(text, error);
        if (!error) messages_.push_back(std::move(message));
    }
    evaluated_.push_back(std::move(source));
}

bool SimWebView::load(bool definesOnMessage) {
    if (state_ != State::loading) return false;
    state_ = State::loaded;
    definesOnMessage_ = definesOnMessage;
    return true;
}

bool SimWebView::reload() {
    if (state_ == State::empty) return false;
    state_ = State::loaded;
    return true;
}

bool SimWebView::navigate(std::string_view url) {
    if (url_.empty() || url != url_) return false;
    return reload();
}

bool SimWebView::post(std::string_view handlerName, platform::ScriptBody body) {
    if (state_ != State::loaded) return false;
    auto it = handlers_.find(handlerName);
    if (it == handlers_.end()) return false;
    // The handler may remove itself while it runs.
    auto handler = it->second;
    handler(body);
    return true;
}

bool SimWebView::postFromForeignFrame(std::string_view, platform::ScriptBody body) {
    // The frame check: navigation never lets another document into the main frame, so a message from any other
    // frame is what it drops.
    reportDropped(body);
    return false;
}

std::shared_ptr<platform::WebView> SimWebViews::create() {
    auto view = std::make_shared<SimWebView>();
    made_.push_back(view);
    return view;
}

std::vector<std::shared_ptr<SimWebView>> SimWebViews::live() const {
    std::vector<std::shared_ptr<SimWebView>> views;
    for (auto& weak : made_)
        if (auto view = weak.lock()) views.push_back(std::move(view));
    return views;
}

std::shared_ptr<SimWebView> SimWebViews::last() const {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        if (auto view = it->lock()) return view;
    return nullptr;
}

} // namespace quillory::sim
