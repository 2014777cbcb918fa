// A stand-in for the desktop's settings portal in desktop tests: it answers the colour scheme and says when it
// changes, as the real portal does.
#pragma once

#include "platform/x11/DbusDistributedNotifications.h"

#include <gio/gio.h>

#include <atomic>
#include <future>
#include <thread>

namespace quillory::x11::testing {

inline constexpr const char* portalXml = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
</node>)";

inline GDBusConnection* newSessionConnection() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    return connection;
}

inline void emitSettingChanged(GDBusConnection* connection, guint32 scheme) {
    g_dbus_connection_emit_signal(connection, nullptr, settingsPortalPath, settingsPortalInterface, "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(scheme)),
                                  nullptr);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

// The desktop's settings portal, as far as the colour scheme goes, on a connection and a thread of its own (the
// program's reads block its main loop until the portal answers).
class StandInPortal {
public:
    StandInPortal() {
        std::promise<void> ready;
        thread_ = std::thread([this, &ready] {
            g_main_context_push_thread_default(context_);
            start();
            ready.set_value();
            g_main_loop_run(loop_);
            stop();
            g_main_context_pop_thread_default(context_);
        });
        ready.get_future().wait();
    }
    ~StandInPortal() {
        g_main_loop_quit(loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    bool owned() const { return owned_; }
    void switchTo(ColorScheme s) {
        scheme = static_cast<guint32>(s);
        emitSettingChanged(connection_, scheme);
    }
    std::atomic<guint32> scheme = 0;

private:
    void start() {
        connection_ = newSessionConnection();
        info_ = g_dbus_node_info_new_for_xml(portalXml, nullptr);
        static const GDBusInterfaceVTable vtable{
            +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                GDBusMethodInvocation* invocation, gpointer data) {
                const gchar *space = nullptr, *key = nullptr;
                g_variant_get(parameters, "(&s&s)", &space, &key);
                if (g_strcmp0(space, "org.freedesktop.appearance") != 0 || g_strcmp0(key, "color-scheme") != 0) {
                    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such setting");
                    return;
                }
                GVariant* value = g_variant_new_uint32(static_cast<StandInPortal*>(data)->scheme);
                // Read wraps the value once more than ReadOne does.
                if (g_strcmp0(method, "Read") == 0) value = g_variant_new_variant(value);
                g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
            },
            nullptr, nullptr, {}};
        registration_ = g_dbus_connection_register_object(connection_, settingsPortalPath, info_->interfaces[0], &vtable,
                                                          this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", settingsPortalName, 4u /* do not queue */),
                                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        guint32 result = 0;
        if (reply) g_variant_get(reply, "(u)", &result), g_variant_unref(reply);
        owned_ = result == 1;
    }
    void stop() {
        g_dbus_connection_unregister_object(connection_, registration_);
        g_dbus_node_info_unref(info_);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }

    GMainContext* context_ = g_main_context_new();
    GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
    std::thread thread_;
    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    guint registration_ = 0;
    bool owned_ = false;
};

} // namespace quillory::x11::testing
