#include "platform/atspi/AtspiBus.h"

#include "core/Text.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace quillory::atspi {

using platform::AXError;

namespace {

constexpr const char* registryName = "org.a11y.atspi.Registry";
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* nullPath = "/org/a11y/atspi/null";
// Replies waited for at once by one batch; the application answers one at a time anyway.
constexpr std::size_t maximumInFlight = 64;

AXError errorKind(const GError* error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return AXError::cannotComplete;
    gchar* remote = g_dbus_error_get_remote_error(error);
    const std::string name = remote ? remote : "";
    g_free(remote);
    if (name.ends_with(".NoReply") || name.ends_with(".Timeout") || name.ends_with(".TimedOut") || name.ends_with(".LimitsExceeded"))
        return AXError::cannotComplete;
    if (name.ends_with(".UnknownMethod") || name.ends_with(".UnknownInterface") || name.ends_with(".UnknownProperty") ||
        name.ends_with(".InvalidArgs") || name.ends_with(".NotSupported"))
        return AXError::attributeUnsupported;
    // The application left the bus (ServiceUnknown, NameHasNoOwner), the object left the application, or the
    // connection closed.
    return AXError::invalidUIElement;
}

Answer answerOf(GVariant* reply, GError* error) {
    if (!reply) {
        const AXError kind = error ? errorKind(error) : AXError::failure;
        if (error) g_error_free(error);
        return std::unexpected(kind);
    }
    return Reply(reply);
}

std::unique_ptr<GDBusConnection, void (*)(GDBusConnection*)> openBus(const char* address) {
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (error) g_error_free(error);
    return {connection, [](GDBusConnection* c) {
                if (c) {
                    g_dbus_connection_close_sync(c, nullptr, nullptr);
                    g_object_unref(c);
                }
            }};
}

using Connection = std::unique_ptr<GDBusConnection, void (*)(GDBusConnection*)>;

// A connection of our own to the session bus: the process's shared one belongs to whoever made it first.
Connection openSession() {
    gchar* sessionAddress = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!sessionAddress) return {nullptr, [](GDBusConnection*) {}};
    auto session = openBus(sessionAddress);
    g_free(sessionAddress);
    return session;
}

// The accessibility bus's address: the environment's, else the session bus's answer (which starts the bus).
std::string accessibilityBusAddress(GDBusConnection* session) {
    if (const char* given = std::getenv("AT_SPI_BUS_ADDRESS"); given && *given) return given;
    if (!session) return {};
    GVariant* reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                  nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return {};
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    std::string out = address ? address : "";
    g_variant_unref(reply);
    return out;
}

} // namespace

bool ObjectRef::isNull() const { return bus.empty() || path.empty() || path == nullPath; }

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        if (value_) g_variant_unref(value_);
        value_ = other.value_;
        other.value_ = nullptr;
    }
    return *this;
}

Reply::~Reply() {
    if (value_) g_variant_unref(value_);
}

Reply Reply::first() const {
    if (!value_ || !g_variant_is_container(value_) || g_variant_n_children(value_) == 0) return {};
    GVariant* member = g_variant_get_child_value(value_, 0);
    if (!g_variant_is_of_type(member, G_VARIANT_TYPE_VARIANT)) return Reply(member);
    GVariant* inner = g_variant_get_variant(member);
    g_variant_unref(member);
    return Reply(inner);
}

BusCall BusCall::property(ObjectRef target, const char* interface, const char* name) {
    return {std::move(target), "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name), "(v)"};
}

ObjectRef AtspiBus::registryRoot() { return {registryName, rootPath}; }

std::unique_ptr<AtspiBus> AtspiBus::connect(int callTimeoutMs) {
    auto session = openSession();
    const std::string address = accessibilityBusAddress(session.get());
    if (address.empty()) return nullptr;
    auto connection = openBus(address.c_str());
    if (!connection) return nullptr;
    return std::unique_ptr<AtspiBus>(new AtspiBus(connection.release(), session.release(), callTimeoutMs));
}

AtspiBus::~AtspiBus() {
    for (GDBusConnection* c : {connection_, session_}) {
        if (!c) continue;
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
    }
}

std::optional<bool> AtspiBus::isEnabled() const {
    if (!session_) return std::nullopt;
    GVariant* reply = g_dbus_connection_call_sync(session_, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                                                  g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"),
                                                  G_DBUS_CALL_FLAGS_NONE, timeoutMs_, nullptr, nullptr);
    if (!reply) return std::nullopt;
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    std::optional<bool> enabled;
    if (g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN)) enabled = g_variant_get_boolean(boxed);
    g_variant_unref(boxed);
    g_variant_unref(reply);
    return enabled;
}

bool AtspiBus::enable() const {
    if (!session_) return false;
    // The launcher keeps GNOME's toolkit-accessibility setting in step with it.
    GVariant* reply = g_dbus_connection_call_sync(session_, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                                                  g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, timeoutMs_, nullptr, nullptr);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

bool AtspiBus::isOwnName(const std::string& bus) const {
    // Well-known names (the registry's) are other processes'.
    if (!bus.starts_with(':')) return false;
    {
        std::lock_guard lock(ownNamesMutex_);
        if (auto found = ownNames_.find(bus); found != ownNames_.end()) return found->second;
    }
    auto pid = pidOf(bus);
    if (!pid) return false;
    const bool own = *pid == static_cast<platform::Pid>(::getpid());
    std::lock_guard lock(ownNamesMutex_);
    ownNames_.emplace(bus, own);
    return own;
}

bool AtspiBus::waitsOnItself(const std::string& bus) const {
    // The thread that runs the default context is the one the bridge answers on: while it waits, nothing does.
    return g_main_context_is_owner(g_main_context_default()) && isOwnName(bus);
}

Answer AtspiBus::call(const BusCall& c) const {
    if (waitsOnItself(c.target.bus)) {
        if (c.arguments) g_variant_unref(g_variant_ref_sink(c.arguments));
        return std::unexpected(AXError::cannotComplete);
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection_, c.target.bus.c_str(), c.target.path.c_str(), c.interface, c.method,
                                                  c.arguments, c.replyType ? G_VARIANT_TYPE(c.replyType) : nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs_, nullptr, &error);
    return answerOf(reply, error);
}

std::vector<Answer> AtspiBus::callAll(const std::vector<BusCall>& calls) const {
    std::vector<Answer> answers;
    answers.reserve(calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) answers.emplace_back(std::unexpected(AXError::failure));
    if (calls.size() == 1) {
        answers[0] = call(calls[0]);
        return answers;
    }
    // The replies are dispatched on a context of this call's own, so that it works on any thread and runs
    // nothing else of that thread's while it waits.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    struct Slot {
        std::vector<Answer>* answers;
        std::size_t index;
        std::size_t* pending;
        GDBusConnection* connection;
    };
    std::size_t pending = 0, next = 0;
    while (next < calls.size() || pending > 0) {
        while (next < calls.size() && pending < maximumInFlight) {
            const BusCall& c = calls[next];
            if (waitsOnItself(c.target.bus)) {
                if (c.arguments) g_variant_unref(g_variant_ref_sink(c.arguments));
                answers[next++] = std::unexpected(AXError::cannotComplete);
                continue;
            }
            ++pending;
            g_dbus_connection_call(
                connection_, c.target.bus.c_str(), c.target.path.c_str(), c.interface, c.method, c.arguments,
                c.replyType ? G_VARIANT_TYPE(c.replyType) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs_, nullptr,
                [](GObject*, GAsyncResult* result, gpointer data) {
                    auto* slot = static_cast<Slot*>(data);
                    GError* error = nullptr;
                    GVariant* reply = g_dbus_connection_call_finish(slot->connection, result, &error);
                    (*slot->answers)[slot->index] = answerOf(reply, error);
                    --*slot->pending;
                    delete slot;
                },
                new Slot{&answers, next, &pending, connection_});
            ++next;
        }
        if (pending > 0) g_main_context_iteration(context, TRUE);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return answers;
}

bool AtspiBus::hasOwner(const std::string& bus) const {
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "NameHasOwner", g_variant_new("(s)", bus.c_str()), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, timeoutMs_, nullptr, nullptr);
    if (!reply) return true; // unknown: not known to be gone
    gboolean owned = TRUE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

std::expected<platform::Pid, AXError> AtspiBus::pidOf(const std::string& bus) const {
    auto answer = call({{"org.freedesktop.DBus", "/org/freedesktop/DBus"}, "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                        g_variant_new("(s)", bus.c_str()), "(u)"});
    if (!answer) return std::unexpected(answer.error());
    guint32 pid = 0;
    g_variant_get(answer->get(), "(u)", &pid);
    return static_cast<platform::Pid>(pid);
}

void AtspiBus::registerEvent(const char* event) const {
    GVariant* reply = g_dbus_connection_call_sync(connection_, registryName, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                                                  "RegisterEvent", g_variant_new("(s)", event), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
}

std::vector<ObjectRef> objectRefs(GVariant* array) {
    std::vector<ObjectRef> refs;
    if (!array || !g_variant_is_of_type(array, G_VARIANT_TYPE("a(so)"))) return refs;
    refs.reserve(g_variant_n_children(array));
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const gchar* bus = nullptr;
    const gchar* path = nullptr;
    while (g_variant_iter_next(&iter, "(&s&o)", &bus, &path)) refs.push_back({bus, path});
    return refs;
}

ObjectRef objectRef(GVariant* pair) {
    if (!pair || !g_variant_is_of_type(pair, G_VARIANT_TYPE("(so)"))) return {};
    const gchar* bus = nullptr;
    const gchar* path = nullptr;
    g_variant_get(pair, "(&s&o)", &bus, &path);
    return {bus, path};
}

std::string replyText(GVariant* string) {
    if (!string || !g_variant_is_of_type(string, G_VARIANT_TYPE_STRING)) return {};
    std::string out = g_variant_get_string(string, nullptr);
    if (!text::isValidUtf8(out)) out = text::repairUtf8(out);
    return out;
}

} // namespace quillory::atspi
