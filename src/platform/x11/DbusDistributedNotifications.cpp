#include "platform/x11/DbusDistributedNotifications.h"

#include <string>

namespace quillory::x11 {

namespace {

constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
constexpr const char* colorSchemeKey = "color-scheme";

struct Observer {
    std::optional<std::string> object;
    std::function<void(std::string_view)> fn;
    void deliver(std::string_view sent) const {
        if (object && *object != sent) return;
        // A copy: the observer may cancel its own subscription from inside.
        auto call = fn;
        call(sent);
    }
};

// Texts on the bus must be UTF-8.
std::string validUtf8(std::string_view text) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

void onPosted(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
              gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return;
    const gchar* object = nullptr;
    g_variant_get(parameters, "(&s&s)", nullptr, &object);
    static_cast<Observer*>(data)->deliver(object);
}

void onSettingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar *space = nullptr, *key = nullptr;
    g_variant_get(parameters, "(&s&sv)", &space, &key, nullptr);
    if (g_strcmp0(space, appearanceNamespace) != 0 || g_strcmp0(key, colorSchemeKey) != 0) return;
    // The system's own notification carries no object.
    static_cast<Observer*>(data)->deliver("");
}

void freeObserver(gpointer data) { delete static_cast<Observer*>(data); }

guint subscribe(GDBusConnection* connection, const char* sender, const char* interface, const char* member,
                const char* path, const char* arg0, GDBusSignalCallback callback, Observer observer) {
    return g_dbus_connection_signal_subscribe(connection, sender, interface, member, path, arg0,
                                              G_DBUS_SIGNAL_FLAGS_NONE, callback, new Observer(std::move(observer)),
                                              freeObserver);
}

} // namespace

std::unique_ptr<DbusDistributedNotifications> DbusDistributedNotifications::connectToSessionBus() {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!connection) {
        g_clear_error(&error);
        return nullptr;
    }
    auto notifications = std::make_unique<DbusDistributedNotifications>(connection);
    g_object_unref(connection);
    return notifications;
}

DbusDistributedNotifications::DbusDistributedNotifications(GDBusConnection* connection)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))) {}

DbusDistributedNotifications::~DbusDistributedNotifications() {
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

void DbusDistributedNotifications::post(std::string_view name, std::string_view object) {
    const std::string n = validUtf8(name), o = validUtf8(object);
    g_dbus_connection_emit_signal(connection_, nullptr, objectPath, interfaceName, signalName,
                                  g_variant_new("(ss)", n.c_str(), o.c_str()), nullptr);
    // A program that posts and then quits (the launcher's counterpart does) must not lose the signal.
    g_dbus_connection_flush(connection_, nullptr, nullptr, nullptr);
}

Subscription DbusDistributedNotifications::observe(std::string name, std::optional<std::string> object,
                                                   std::function<void(std::string_view)> fn) {
    std::vector<guint> ids;
    ids.push_back(subscribe(connection_, nullptr, interfaceName, signalName, objectPath, name.c_str(), onPosted,
                            {object, fn}));
    // Only the portal's owner speaks for the desktop: a look-alike signal from any other peer is not delivered.
    if (name == platform::themeChangedNotification)
        ids.push_back(subscribe(connection_, settingsPortalName, settingsPortalInterface, "SettingChanged",
                                settingsPortalPath, appearanceNamespace, onSettingChanged, {object, fn}));
    return Subscription([connection = G_DBUS_CONNECTION(g_object_ref(connection_)), ids] {
        for (guint id : ids) g_dbus_connection_signal_unsubscribe(connection, id);
        g_object_unref(connection);
    });
}

std::optional<ColorScheme> readColorScheme(GDBusConnection* connection, int timeoutMs) {
    auto call = [&](const char* method) {
        return g_dbus_connection_call_sync(connection, settingsPortalName, settingsPortalPath, settingsPortalInterface,
                                           method, g_variant_new("(ss)", appearanceNamespace, colorSchemeKey),
                                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, nullptr);
    };
    // ReadOne is the portal's newer call; older portals have only Read, which wraps the value once more.
    GVariant* reply = call("ReadOne");
    if (!reply) reply = call("Read");
    if (!reply) return std::nullopt;
    GVariant* value = g_variant_get_child_value(reply, 0);
    g_variant_unref(reply);
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    std::optional<ColorScheme> scheme;
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        const guint32 v = g_variant_get_uint32(value);
        if (v <= 2) scheme = static_cast<ColorScheme>(v);
    }
    if (value) g_variant_unref(value);
    return scheme;
}

} // namespace quillory::x11
