#pragma once

// Test support: a stand-in for the desktop's settings portal on the test's own session bus, holding one
// "org.freedesktop.appearance" "color-scheme" value that the test changes.

#include <gio/gio.h>

#include <cstdint>

namespace quillory::testing {

class SettingsPortalStandIn {
public:
    // Owns the portal's name on the session bus and answers Read and ReadOne; false from `owned` on failure.
    explicit SettingsPortalStandIn(std::uint32_t colorScheme = 0) : colorScheme_(colorScheme) {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus_) return;
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(introspection, nullptr);
        static const GDBusInterfaceVTable vtable{&SettingsPortalStandIn::call, nullptr, nullptr, {}};
        registration_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable, this,
                                                          nullptr, nullptr);
        g_dbus_node_info_unref(info);
        GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                      "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (reply) {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            owned_ = result == 1 || result == 4;
            g_variant_unref(reply);
        }
    }
    ~SettingsPortalStandIn() {
        if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
        if (bus_) g_object_unref(bus_);
    }
    SettingsPortalStandIn(const SettingsPortalStandIn&) = delete;
    SettingsPortalStandIn& operator=(const SettingsPortalStandIn&) = delete;

    bool owned() const { return owned_; }

    // The user switches the desktop's scheme: 1 prefers dark, 0 has no preference.
    void setColorScheme(std::uint32_t value) {
        colorScheme_ = value;
        g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
                                      g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(value)),
                                      nullptr);
        g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    }

private:
    static constexpr const char* introspection =
        "<node><interface name='org.freedesktop.portal.Settings'>"
        "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='v' direction='out'/></method>"
        "<method name='ReadOne'><arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='v' direction='out'/></method>"
        "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
        "</interface></node>";

    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                     GDBusMethodInvocation* invocation, gpointer self) {
        const auto value = static_cast<SettingsPortalStandIn*>(self)->colorScheme_;
        GVariant* inner = g_variant_new_uint32(value);
        // Read answers with the value wrapped once more than ReadOne, as the real portal does.
        GVariant* answer = g_str_equal(method, "Read") ? g_variant_new_variant(inner) : inner;
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", answer));
    }

    GDBusConnection* bus_ = nullptr;
    guint registration_ = 0;
    bool owned_ = false;
    std::uint32_t colorScheme_;
};

} // namespace quillory::testing
