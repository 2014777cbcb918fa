#include "launcher/GioLauncherSystem.h"

#include <system_error>

namespace quillory::launcher {

namespace {

// The shape in which Quillory posts its distributed notifications on the session bus.
constexpr const char* notificationPath = "/com/quillory/DistributedNotifications";
constexpr const char* notificationInterface = "com.quillory.DistributedNotifications";
constexpr const char* notificationSignal = "Posted";

constexpr int busTimeoutMs = 5000;
constexpr guint32 doNotQueue = 4;
constexpr guint32 primaryOwner = 1, alreadyOwner = 4;

using Observer = std::function<void(std::string_view)>;

void onPosted(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
              gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) return;
    const gchar* object = nullptr;
    g_variant_get(parameters, "(&s&s)", nullptr, &object);
    // A copy: the observer may end the loop and everything with it.
    auto fn = *static_cast<Observer*>(data);
    fn(object);
}

void freeObserver(gpointer data) { delete static_cast<Observer*>(data); }

GVariant* callBus(GDBusConnection* connection, const char* method, GVariant* parameters, const char* replyType) {
    return g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", method, parameters, G_VARIANT_TYPE(replyType),
                                       G_DBUS_CALL_FLAGS_NONE, busTimeoutMs, nullptr, nullptr);
}

} // namespace

std::unique_ptr<GioLauncherSystem> GioLauncherSystem::connectToSessionBus() {
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!connection) return nullptr;
    auto system = std::make_unique<GioLauncherSystem>(connection);
    g_object_unref(connection);
    return system;
}

GioLauncherSystem::GioLauncherSystem(GDBusConnection* connection)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))), loop_(g_main_loop_new(nullptr, FALSE)) {}

GioLauncherSystem::~GioLauncherSystem() {
    for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, id);
    g_main_loop_unref(loop_);
    g_object_unref(connection_);
}

bool GioLauncherSystem::isNameOwned(const std::string& name) {
    GVariant* reply = callBus(connection_, "NameHasOwner", g_variant_new("(s)", name.c_str()), "(b)");
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

bool GioLauncherSystem::ownName(const std::string& name) {
    // Synchronous on purpose: the bus answers in order, so once it has, it also holds every earlier subscription.
    GVariant* reply = callBus(connection_, "RequestName", g_variant_new("(su)", name.c_str(), doNotQueue), "(u)");
    if (!reply) return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    return result == primaryOwner || result == alreadyOwner;
}

void GioLauncherSystem::observeNotification(const std::string& name, std::function<void(std::string_view)> fn) {
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        connection_, nullptr, notificationInterface, notificationSignal, notificationPath, name.c_str(),
        G_DBUS_SIGNAL_FLAGS_NONE, onPosted, new Observer(std::move(fn)), freeObserver));
}

std::optional<std::filesystem::path> GioLauncherSystem::ownExecutable() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return std::nullopt;
    return self;
}

bool GioLauncherSystem::startProcess(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<gchar*> words;
    for (const auto& word : argv) words.push_back(const_cast<gchar*>(word.c_str()));
    words.push_back(nullptr);
    // Reaped by GLib; the started program outlives the launcher.
    return g_spawn_async(nullptr, words.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr);
}

void GioLauncherSystem::terminate() {
    terminated_ = true;
    g_main_loop_quit(loop_);
}

void GioLauncherSystem::run() {
    if (!terminated_) g_main_loop_run(loop_);
}

} // namespace quillory::launcher
