#include "platform/gtk/WebView.h"

#include <boost/json/parse.hpp>
#include <webkit2/webkit2.h>

#include <map>
#include <string>
#include <utility>

namespace quillory::gtk {

namespace {

platform::ScriptBody bodyOf(JSCValue* value) {
    if (jsc_value_is_string(value)) {
        // As bytes: a string may hold NUL characters.
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        std::string text(data ? data : "", size);
        g_bytes_unref(bytes);
        return text;
    }
    if (jsc_value_is_number(value)) return jsc_value_to_double(value);
    boost::json::value json; // undefined and what JSON cannot hold stay null
    if (char* text = jsc_value_to_json(value, 0)) {
        boost::system::error_code error;
        auto parsed = boost::json::parse(text, error);
        if (!error) json = std::move(parsed);
        g_free(text);
    }
    return json;
}

// The editor's page keeps nothing between showings, so WebKit keeps nothing either: no cache, cookies, storage or
// HSTS list on disk, where its default context would put them under the user's own cache and data folders.
WebKitWebContext* sharedContext() {
    static WebKitWebContext* const context = webkit_web_context_new_ephemeral();
    return context;
}

} // namespace

PreparedWebView PreparedWebView::make() {
    PreparedWebView made;
    made.content = webkit_user_content_manager_new();
    made.view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedContext(),
                                                               "user-content-manager", made.content, nullptr)));
    WebKitSettings* settings = webkit_web_view_get_settings(made.view);
    // The page's scripts may not read other files through fetches, nor open windows by themselves. (WebKitGTK
    // has no read-access folder: what confines the page is that nothing but its own file may load.)
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The accelerated renderer draws nothing on a display without a GPU (a virtual one, a remote session);
    // the editor's one page is light work for the processor.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return made;
}

void PreparedWebView::release() {
    if (view) g_object_unref(view);
    if (content) g_object_unref(content);
    view = nullptr;
    content = nullptr;
}

struct WebView::Impl {
    struct Handler {
        std::function<void(const platform::ScriptBody&)> fn;
        gulong signal = 0;
    };
    // What a message signal needs to find its handler again; owned by the signal connection.
    struct Route {
        Impl* impl;
        std::string name;
    };

    WebKitUserContentManager* content = nullptr;
    WebKitWebView* view = nullptr;
    gulong policySignal = 0, createSignal = 0, destroySignal = 0;
    bool destroyed = false; // the view was destroyed with its window and takes no more calls
    std::string fileUrl;    // the page that may show; empty until a file was accepted
    std::map<std::string, Handler, std::less<>> handlers;
    std::function<void(const platform::ScriptBody&)> dropped; // told of each message the frame check drops

    explicit Impl(PreparedWebView prepared) {
        content = prepared.content;
        view = prepared.view;
        policySignal = g_signal_connect(view, "decide-policy", G_CALLBACK(&Impl::decidePolicy), this);
        createSignal = g_signal_connect(view, "create", G_CALLBACK(&Impl::refuseWindow), nullptr);
        destroySignal = g_signal_connect(view, "destroy", G_CALLBACK(&Impl::viewDestroyed), this);
    }

    ~Impl() {
        // The widget may outlive this object inside its container: nothing of it may call back here.
        // A destroyed view has lost its signal handlers already.
        if (!destroyed) {
            g_signal_handler_disconnect(view, policySignal);
            g_signal_handler_disconnect(view, createSignal);
            g_signal_handler_disconnect(view, destroySignal);
        }
        for (auto& [name, handler] : handlers)
            unregister(name, handler);
        g_object_unref(view);
        g_object_unref(content);
    }

    void unregister(const std::string& name, Handler& handler) {
        g_signal_handler_disconnect(content, handler.signal);
        webkit_user_content_manager_unregister_script_message_handler(content, name.c_str());
    }

    bool showsOwnPage() const {
        const char* uri = webkit_web_view_get_uri(view);
        return !fileUrl.empty() && uri && fileUrl == uri;
    }

    // window.open asks for a view without a navigation decision first; no one else may hand it one.
    static GtkWidget* refuseWindow(WebKitWebView* view, WebKitNavigationAction*, gpointer) {
        g_signal_stop_emission_by_name(view, "create");
        return nullptr;
    }

    static void viewDestroyed(GtkWidget*, gpointer data) { static_cast<Impl*>(data)->destroyed = true; }

    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
        auto* self = static_cast<Impl*>(data);
        bool allowed = false;
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            // Any frame's navigation; a sub-frame's to this very file is stopped at its response below.
            auto* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            allowed = uri && self->fileUrl == uri;
            break;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            // Asked for the main document of each frame only, not for the page's scripts and styles.
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
            allowed =
                webkit_response_policy_decision_is_main_frame_main_resource(response) && uri && self->fileUrl == uri;
            break;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        default:
            break;
        }
        if (allowed) return FALSE; // WebKit's own handling then shows it
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static void messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* route = static_cast<Route*>(data);
        Impl* self = route->impl;
        if (!self->showsOwnPage()) {
            if (self->dropped) self->dropped(bodyOf(webkit_javascript_result_get_js_value(result)));
            return;
        }
        auto it = self->handlers.find(route->name);
        if (it == self->handlers.end()) return;
        // The handler may remove itself, and with it this route, while it runs.
        auto fn = it->second.fn;
        fn(bodyOf(webkit_javascript_result_get_js_value(result)));
    }
};

WebView::WebView(PreparedWebView prepared) : impl_(std::make_unique<Impl>(prepared)) {
    impl_->dropped = [this](const platform::ScriptBody& body) { reportDropped(body); };
}
WebView::~WebView() = default;

void WebView::setTransparentBackground() {
    if (impl_->destroyed) return;
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(impl_->view, &clear);
}

void WebView::loadFile(const platform::Path& file, const platform::Path& readAccessFolder) {
    if (impl_->destroyed || !platform::liesInFolder(file, readAccessFolder)) return;
    char* uri = g_filename_to_uri(file.lexically_normal().c_str(), nullptr, nullptr);
    if (!uri) return;
    impl_->fileUrl = uri;
    g_free(uri);
    webkit_web_view_load_uri(impl_->view, impl_->fileUrl.c_str());
}

void WebView::addScriptMessageHandler(std::string name, std::function<void(const platform::ScriptBody&)> handler) {
    if (auto it = impl_->handlers.find(name); it != impl_->handlers.end()) {
        it->second.fn = std::move(handler);
        return;
    }
    if (!webkit_user_content_manager_register_script_message_handler(impl_->content, name.c_str())) return;
    const std::string signal = "script-message-received::" + name;
    auto* route = new Impl::Route{impl_.get(), name};
    const gulong id = g_signal_connect_data(
        impl_->content, signal.c_str(), G_CALLBACK(&Impl::messageReceived), route,
        [](gpointer data, GClosure*) { delete static_cast<Impl::Route*>(data); }, GConnectFlags{});
    impl_->handlers.emplace(std::move(name), Impl::Handler{std::move(handler), id});
}

void WebView::removeScriptMessageHandler(std::string_view name) {
    auto it = impl_->handlers.find(name);
    if (it == impl_->handlers.end()) return;
    impl_->unregister(it->first, it->second);
    impl_->handlers.erase(it);
}

void WebView::evaluateJavaScript(std::string source) {
    if (impl_->destroyed) return;
    webkit_web_view_evaluate_javascript(impl_->view, source.c_str(), static_cast<gssize>(source.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

GtkWidget* WebView::widget() const {
    return GTK_WIDGET(impl_->view);
}

WebViews::~WebViews() { prepared_.release(); }

void WebViews::prepareAhead() {
    if (prepared_.view) return;
    prepared_ = PreparedWebView::make();
    // WebKit starts a view's web process at its first load: an empty document starts it now. It counts as a
    // local file, as the page the view is made for does, so that page loads into the same process; nothing of the
    // empty one can reach that page's handlers.
    webkit_web_view_load_html(prepared_.view, "", "file:///");
}

std::shared_ptr<platform::WebView> WebViews::create() {
    auto prepared = std::exchange(prepared_, {});
    return std::make_shared<WebView>(prepared.view ? prepared : PreparedWebView::make());
}

} // namespace quillory::gtk
