#pragma once

#include "platform/WebView.h"

#include <gtk/gtk.h>

#include <memory>

struct _WebKitUserContentManager;
struct _WebKitWebView;

namespace quillory::gtk {

// The program's own page in a WebKitGTK view. WebKitGTK tells a script message's receiver nothing of the frame
// that sent it, so the frame check is made here: every navigation but to the loaded file, every sub-frame
// document and every new window is refused, and a message is delivered only while the view shows that file.
// A WebKit view and its content manager, made with the program's settings, not yet shown or given handlers.
struct PreparedWebView {
    ::_WebKitUserContentManager* content = nullptr;
    ::_WebKitWebView* view = nullptr;
    static PreparedWebView make();
    void release();
};

class WebView final : public platform::WebView {
public:
    explicit WebView(PreparedWebView prepared = PreparedWebView::make());
    ~WebView() override;
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    void setTransparentBackground() override;
    void loadFile(const platform::Path& file, const platform::Path& readAccessFolder) override;
    void addScriptMessageHandler(std::string name, std::function<void(const platform::ScriptBody&)> handler) override;
    void removeScriptMessageHandler(std::string_view name) override;
    void evaluateJavaScript(std::string source) override;

    // The view, for placing in a window; it stays alive for as long as this object or its container holds it.
    GtkWidget* widget() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class WebViews final : public platform::WebViews {
public:
    WebViews() = default;
    ~WebViews() override;
    WebViews(const WebViews&) = delete;
    WebViews& operator=(const WebViews&) = delete;

    // Makes the next view now, so that its web process starts while the program is still busy starting: the
    // editor's page then loads into a running process.
    void prepareAhead();
    std::shared_ptr<platform::WebView> create() override;

private:
    PreparedWebView prepared_;
};

} // namespace quillory::gtk
