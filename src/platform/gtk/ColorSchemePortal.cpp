#include "platform/gtk/ColorSchemePortal.h"

#include <cstring>

namespace quillory::gtk {
namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* colorScheme = "color-scheme";

// Read wraps the value in one variant more than ReadOne does; either may arrive here.
GVariant* unwrapped(GVariant* value) {
    GVariant* current = g_variant_ref(value);
    while (g_variant_is_of_type(current, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(current);
        g_variant_unref(current);
        current = inner;
    }
    return current;
}

} // namespace

std::optional<bool> ColorSchemePortal::darkFromSetting(const char* nameSpace, const char* key, GVariant* value) {
    if (!nameSpace || !key || !value || std::strcmp(nameSpace, appearance) != 0 || std::strcmp(key, colorScheme) != 0)
        return std::nullopt;
    GVariant* plain = unwrapped(value);
    std::optional<bool> dark;
    if (g_variant_is_of_type(plain, G_VARIANT_TYPE_UINT32)) dark = g_variant_get_uint32(plain) == 1;
    g_variant_unref(plain);
    return dark;
}

std::unique_ptr<ColorSchemePortal> ColorSchemePortal::connect(Observer observer) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return nullptr;
    }
    std::unique_ptr<ColorSchemePortal> portal(new ColorSchemePortal());
    portal->bus_ = bus;
    portal->observer_ = std::move(observer);
    portal->cancellable_ = g_cancellable_new();
    portal->subscription_ = g_dbus_connection_signal_subscribe(
        bus, nullptr, settingsInterface, "SettingChanged", portalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer self) {
            const gchar* nameSpace = nullptr;
            const gchar* key = nullptr;
            GVariant* value = nullptr;
            g_variant_get(parameters, "(&s&sv)", &nameSpace, &key, &value);
            if (const auto dark = darkFromSetting(nameSpace, key, value)) static_cast<ColorSchemePortal*>(self)->report(*dark);
            if (value) g_variant_unref(value);
        },
        portal.get(), nullptr);
    // An answer that comes after the portal object is gone is cancelled with it.
    g_dbus_connection_call(
        bus, portalName, portalPath, settingsInterface, "Read", g_variant_new("(ss)", appearance, colorScheme), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, portal->cancellable_,
        +[](GObject* source, GAsyncResult* result, gpointer self) {
            GError* failure = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
            if (!reply) {
                g_clear_error(&failure);
                return;
            }
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            if (const auto dark = darkFromSetting(appearance, colorScheme, value)) static_cast<ColorSchemePortal*>(self)->report(*dark);
            g_variant_unref(value);
            g_variant_unref(reply);
        },
        portal.get());
    return portal;
}

ColorSchemePortal::~ColorSchemePortal() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
}

void ColorSchemePortal::report(bool dark) {
    const bool changed = dark_ != dark;
    dark_ = dark;
    if (changed && observer_) observer_(dark);
}

} // namespace quillory::gtk
