#include "platform/gtk/NamedColors.h"

#include <algorithm>

namespace quillory::gtk {

const std::vector<NamedColors::Entry>& NamedColors::table() {
    static const std::vector<Entry> entries{
        // Every text colour reads at 4.5:1 or more on every background it is drawn on, in both schemes (the
        // table test lists the pairs): the greys step down only as far as that allows.
        {"primaryText", "#1d1d1f", "#f5f5f7"},
        {"secondaryText", "#4f4f54", "#c2c2c7"},
        {"tertiaryText", "#616167", "#a1a1a6"},
        // The selected row's name: the strongest text on the selection.
        {"brightText", "#000000", "#ffffff"},
        {"midlight", "#d2d2d7", "#48484a"},
        {"background", "#ffffff", "#161618"},
        {"secondaryBackground", "#f5f5f7", "#1f1f22"},
        {"selectedBackground", "#e6e6ee", "#34343c"},
        {"wellBackground", "#ebebf0", "#26262a"},
        {"lightBorder", "#e0e0e5", "#303035"},
        {"darkBorder", "#c7c7cc", "#404046"},
        {"filterResultUnderlineColor", "#f59e0b", "#fbbf24"},
        {"red", "#c21f2a", "#ff6369"},
        {"green", "#1b7040", "#3dd68c"},
        {"green2", "#1b7040", "#5bdd98"},
        // Fills under white labels; brand-coloured text takes the lighter brandText in the dark.
        {"brand", "#5b5bd6", "#5752cc"},
        {"brandButtonHover", "#4c4cc4", "#4b46bd"},
        {"brandButtonPressed", "#3e3eaf", "#3f3aa8"},
        {"brandText", "#5b5bd6", "#9d9af0"},
        {"secondaryButton", "#6b6b75", "#5a5a64"},
        {"secondaryButtonHover", "#5c5c66", "#66666f"},
        {"secondaryButtonPressed", "#4e4e58", "#4a4a54"},
        // The system's own blue of links and yellow of search matches, which the views name as the platform's
        // colours: the plain CSS ones cannot be read in the dark (blue) or on white (yellow).
        {"blue", "#0064e1", "#3d9bff"},
        {"yellow", "#7a5600", "#ffd60a"},
    };
    return entries;
}

std::string NamedColors::css(bool dark) {
    std::string out;
    for (const auto& e : table()) {
        const std::string value(dark ? e.dark : e.light);
        out += "." + foregroundClass(e.name) + " { color: " + value + "; }\n";
        out += "." + backgroundClass(e.name) + " { background-color: " + value + "; background-image: none; }\n";
        out += "." + borderClass(e.name) + " { border-color: " + value + "; }\n";
        // Every list and table of the program takes the secondary background, without exception.
        if (e.name == "secondaryBackground") out += "list, treeview { background-color: " + value + "; }\n";
    }
    return out;
}

NamedColors::NamedColors() {
    provider_ = gtk_css_provider_new();
    settings_ = gtk_settings_get_default();
    if (settings_) {
        gboolean preferDark = FALSE;
        g_object_get(settings_, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
        dark_ = preferDark;
        handler_ = g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(preferDarkChanged), this);
    }
    const std::string sheet = css(dark_);
    gtk_css_provider_load_from_data(provider_, sheet.c_str(), -1, nullptr);
    if (GdkScreen* screen = gdk_screen_get_default())
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider_), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Subscription NamedColors::onChange(std::function<void()> observer) {
    const std::uint64_t number = nextObserver_++;
    observers_.emplace_back(number, std::move(observer));
    return Subscription([this, number, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        std::erase_if(observers_, [number](const auto& entry) { return entry.first == number; });
    });
}

NamedColors::~NamedColors() {
    if (settings_ && handler_) g_signal_handler_disconnect(settings_, handler_);
    if (GdkScreen* screen = gdk_screen_get_default()) gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider_));
    g_object_unref(provider_);
}

void NamedColors::preferDarkChanged(GObject* settings, GParamSpec*, gpointer self) {
    gboolean preferDark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
    static_cast<NamedColors*>(self)->setDark(preferDark);
}

void NamedColors::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    const std::string sheet = css(dark_);
    gtk_css_provider_load_from_data(provider_, sheet.c_str(), -1, nullptr);
    // The toolkit's own widgets follow the same scheme; the setting's notification comes back here and stops above.
    if (settings_) g_object_set(settings_, "gtk-application-prefer-dark-theme", gboolean(dark), nullptr);
    auto observers = observers_;
    for (auto& [number, observer] : observers) observer();
}

std::optional<GdkRGBA> NamedColors::resolve(std::string_view name) const {
    std::string colour(name);
    auto found = std::ranges::find(table(), name, &Entry::name);
    if (found != table().end()) colour = std::string(dark_ ? found->dark : found->light);
    GdkRGBA rgba{};
    if (colour.empty() || !gdk_rgba_parse(&rgba, colour.c_str())) return std::nullopt;
    return rgba;
}

} // namespace quillory::gtk
