#include "platform/gtk/GtkShell.h"

#include "platform/gtk/TokenField.h"
#include "platform/gtk/ViewReconciler.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string_view>

namespace quillory::gtk {
namespace {

// A reconciler for a content host, kept as long as the widgets it returns are wanted.
// A named image of the program's resources, as an SVG or a PNG.
std::function<std::optional<std::string>(std::string_view)> resourceImages(const platform::Path& resources) {
    return [resources](std::string_view name) -> std::optional<std::string> {
        for (const char* extension : {".svg", ".png"}) {
            const auto path = resources / (std::string(name) + extension);
            if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return path.string();
        }
        return std::nullopt;
    };
}

// Without a compositor a web view's clear background shows black: the page is drawn over the background of the
// nearest view around it that has one, in the colour scheme's form, as a clear page over that view would look.
void paintBehindPage(GtkWidget* page, NamedColors& colors) {
    constexpr std::string_view prefix = "qy-bg-";
    for (GtkWidget* w = gtk_widget_get_parent(page); w; w = gtk_widget_get_parent(w)) {
        GList* classes = gtk_style_context_list_classes(gtk_widget_get_style_context(w));
        std::optional<GdkRGBA> colour;
        for (GList* l = classes; l && !colour; l = l->next) {
            const std::string_view name = static_cast<const char*>(l->data);
            if (name.starts_with(prefix)) colour = colors.resolve(name.substr(prefix.size()));
        }
        g_list_free(classes);
        if (colour) {
            webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(page), &*colour);
            return;
        }
    }
}

std::shared_ptr<ViewReconciler> reconcilerFor(std::shared_ptr<platform::ViewHost> host, NamedColors& colors,
                                              const platform::Path& resources, platform::Menus& menus) {
    ViewReconciler::Options options;
    options.colors = &colors;
    options.factories[platform::ViewKind::tokenField] = tokenFieldFactory(menus);
    options.imageFile = resourceImages(resources);
    // A web-view node shows the widget of the web view its controller holds.
    options.factories[platform::ViewKind::webView].make = [&colors](const platform::ViewNode&,
                                                                    platform::RepresentableController* controller) {
        auto* node = dynamic_cast<platform::WebViewNodeController*>(controller);
        auto* view = node ? dynamic_cast<WebView*>(node->webView().get()) : nullptr;
        GtkWidget* widget = view ? view->widget() : gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_widget_set_hexpand(widget, TRUE);
        gtk_widget_set_vexpand(widget, TRUE);
        if (WEBKIT_IS_WEB_VIEW(widget)) {
            g_signal_connect(widget, "hierarchy-changed", G_CALLBACK(+[](GtkWidget* w, GtkWidget*, gpointer c) {
                                 paintBehindPage(w, *static_cast<NamedColors*>(c));
                             }),
                             &colors);
            auto* following = new Subscription(colors.onChange([widget, &colors] { paintBehindPage(widget, colors); }));
            g_object_set_data_full(G_OBJECT(widget), "quillory-page-background", following,
                                   [](gpointer p) { delete static_cast<Subscription*>(p); });
        }
        return widget;
    };
    auto* reconciler = new ViewReconciler(*host, std::move(options));
    // The host outlives its reconciler, which observes it.
    return std::shared_ptr<ViewReconciler>(reconciler, [host = std::move(host)](ViewReconciler* r) mutable {
        delete r;
        host.reset();
    });
}

} // namespace

std::unique_ptr<GtkShell> GtkShell::open(x11::X11Desktop& desktop, Dispatcher& dispatcher, const platform::Bundle& bundle,
                                         platform::FileSystem& files) {
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    adoptProgramIdentity(bundle.bundleIdentifier());
    std::unique_ptr<GtkShell> shell(new GtkShell());
    auto& main = dispatcher.mainQueue();
    shell->colors_ = std::make_unique<NamedColors>();
    NamedColors& colors = *shell->colors_;
    const platform::Path resources = bundle.resourcesDir();
    shell->windows_ = std::make_unique<GtkWindows>(
        desktop.connection(), desktop.screens(), [&colors, resources, self = shell.get()](std::shared_ptr<platform::ViewHost> host) {
            auto reconciler = reconcilerFor(host, colors, resources, *self->menus_);
            return MountedContent{reconciler->root(),
                                  [reconciler](std::string_view id) { return reconciler->widgetForNode(id); }, {}};
        });
    shell->appHost_ = std::make_unique<GtkAppHost>(desktop.appHost(), *shell->windows_);
    auto find = [self = shell.get()](std::int64_t number) { return self->findWindow(number); };
    shell->menus_ = std::make_unique<GtkMenus>(main, find, bundle.resourcesDir(), bundle.bundleIdentifier());
    shell->alerts_ = std::make_unique<GtkAlerts>(main);
    shell->panels_ = std::make_unique<GtkPanels>(main, find, [&colors, resources, self = shell.get()](std::shared_ptr<platform::ViewHost> host) {
        // A popover's content lives until its widgets go: the reconciler is let go on the turn after.
        auto* kept = new std::shared_ptr<ViewReconciler>(reconcilerFor(host, colors, resources, *self->menus_));
        GtkWidget* root = (*kept)->root();
        g_signal_connect(root, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                             g_idle_add_once([](gpointer d) { delete static_cast<std::shared_ptr<ViewReconciler>*>(d); }, data);
                         }),
                         kept);
        return root;
    });
    shell->quickOpen_ = std::make_unique<GtkQuickOpenWindows>(main, ViewReconciler::Options{.colors = &colors, .factories = {}, .imageFile = resourceImages(bundle.resourcesDir())});
    shell->images_ = std::make_unique<PixbufImages>(bundle);
    shell->notifications_ = x11::DbusDistributedNotifications::connectToSessionBus();
    // The desktop's colour scheme, as the settings portal has it, recolours our windows at start and whenever it
    // changes (the notifications carry the portal's change as the appearance change).
    if (shell->notifications_) {
        std::shared_ptr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr),
                                             [](GDBusConnection* c) { if (c) g_object_unref(c); });
        const auto follow = [&colors, bus] {
            if (!bus) return;
            if (const auto scheme = x11::readColorScheme(bus.get(), 500)) colors.setDark(*scheme == x11::ColorScheme::dark);
        };
        follow();
        shell->themeChanges_ = shell->notifications_->observe(std::string(platform::themeChangedNotification), std::nullopt,
                                                              [follow](std::string_view) { follow(); });
    }
    if (auto launcher = posix::XdgLoginItems::launcherBesideExecutable()) shell->loginItems_.emplace(files, *launcher);
    return shell;
}

GtkShell::~GtkShell() = default;

NativeWindow* GtkShell::findWindow(std::int64_t windowNumber) const {
    for (auto& window : windows_->all())
        if (window->windowNumber() == windowNumber) return dynamic_cast<NativeWindow*>(window.get());
    return nullptr;
}

platform::Shell GtkShell::services() {
    platform::DistributedNotifications& notifications =
        notifications_ ? static_cast<platform::DistributedNotifications&>(*notifications_) : noNotifications_;
    platform::LoginItems& loginItems = loginItems_ ? static_cast<platform::LoginItems&>(*loginItems_) : noLoginItems_;
    return {*windows_, *appHost_, *menus_, *alerts_, *panels_, webViews_, *quickOpen_, *images_, fonts_,
            sounds_,   videos_,   notifications, loginItems};
}

} // namespace quillory::gtk
