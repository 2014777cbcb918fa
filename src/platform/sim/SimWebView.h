#pragma once

#include "platform/WebView.h"

#include <boost/json/value.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::sim {

// A web view whose page is a double the test drives: loading finishes when the test says so, the page posts
// what the test makes it post, and what the program evaluates in it is recorded.
class SimWebView final : public platform::WebView {
public:
    void setTransparentBackground() override { transparent_ = true; }
    void loadFile(const platform::Path& file, const platform::Path& readAccessFolder) override;
    void addScriptMessageHandler(std::string name, std::function<void(const platform::ScriptBody&)> handler) override;
    void removeScriptMessageHandler(std::string_view name) override;
    void evaluateJavaScript(std::string source) override;

    bool hasTransparentBackground() const { return transparent_; }
    bool hasScriptMessageHandler(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }
    // The file URL of the page loading or shown; empty before any file was accepted.
    const std::string& url() const { return url_; }
    bool isLoaded() const { return state_ == State::loaded; }

    // Finishes loading the page asked for. A page without `window.onMessageFromApp` runs what it is given, but
    // receives no messages. False when no page is loading.
    bool load(bool definesOnMessage = true);
    // Loads the page again and finishes at once, as it defined itself before. False when no page was loaded.
    bool reload();
    // The page's main frame asks to go to `url` (a link, a script): refused unless it is the page's own file,
    // which then loads again.
    bool navigate(std::string_view url);
    // The loaded page's main frame posts `body` to a handler. False when nothing received it: no page loaded, or
    // no handler of that name.
    bool post(std::string_view handlerName, platform::ScriptBody body);
    // A frame other than the page's main frame (an iframe, whatever it shows) posts: the frame check drops it.
    // Returns whether it reached a handler.
    bool postFromForeignFrame(std::string_view handlerName, platform::ScriptBody body);

    // Sources the loaded page ran, oldest first.
    const std::vector<std::string>& evaluated() const { return evaluated_; }
    // The JSON argument of each `window.onMessageFromApp(…)` the page's function received. A source in any other
    // form, or whose argument is not JSON, reaches no message.
    const std::vector<boost::json::value>& messagesFromApp() const { return messages_; }
    // Sources evaluated while no page had finished loading: lost, as a real page loses them.
    std::size_t droppedCount() const { return dropped_; }

private:
    enum class State { empty, loading, loaded };

    bool transparent_ = false;
    State state_ = State::empty;
    bool definesOnMessage_ = true;
    std::string url_;
    std::map<std::string, std::function<void(const platform::ScriptBody&)>, std::less<>> handlers_;
    std::vector<std::string> evaluated_;
    std::vector<boost::json::value> messages_;
    std::size_t dropped_ = 0;
};

// Every web view the program makes, so a test can reach the page of the one it is driving.
class SimWebViews final : public platform::WebViews {
public:
    std::shared_ptr<platform::WebView> create() override;
    // The views still alive, oldest first.
    std::vector<std::shared_ptr<SimWebView>> live() const;
    // The newest view still alive; null when none is.
    std::shared_ptr<SimWebView> last() const;
    std::size_t createdCount() const { return made_.size(); }

private:
    std::vector<std::weak_ptr<SimWebView>> made_;
};

} // namespace quillory::sim
