#pragma once

#include "platform/AccessibilityTree.h"

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace quillory::atspi {

// An accessible object on the bus: the application's bus name and the object's path.
struct ObjectRef {
    std::string bus;
    std::string path;
    bool operator==(const ObjectRef&) const = default;
    // The protocol's "no object" (a parent of nothing, a point over nothing).
    bool isNull() const;
};

// A reply of the bus, owned.
class Reply {
public:
    Reply() = default;
    explicit Reply(GVariant* value) : value_(value) {}
    Reply(Reply&& other) noexcept : value_(other.value_) { other.value_ = nullptr; }
    Reply& operator=(Reply&& other) noexcept;
    ~Reply();
    GVariant* get() const { return value_; }
    // The reply's first member, for replies of one value (and properties, unboxed).
    Reply first() const;

private:
    GVariant* value_ = nullptr;
};

using Answer = std::expected<Reply, platform::AXError>;

// One call of the protocol. `arguments` is a floating tuple or null; `replyType` the reply's signature.
struct BusCall {
    ObjectRef target;
    const char* interface;
    const char* method;
    GVariant* arguments;
    const char* replyType;
    // A property read (org.freedesktop.DBus.Properties.Get), answered unboxed through Reply::first.
    static BusCall property(ObjectRef target, const char* interface, const char* name);
};

// The AT-SPI protocol on a D-Bus connection of Quillory's own to the accessibility bus. Calls go out from the
// calling thread (the connection is safe to share) and wait at most `callTimeoutMs` each; signals are dispatched
// on the main context that was the thread's default when the bus was connected.
class AtspiBus {
public:
    static constexpr const char* accessible = "org.a11y.atspi.Accessible";
    static constexpr const char* component = "org.a11y.atspi.Component";
    static constexpr const char* text = "org.a11y.atspi.Text";
    static constexpr const char* editableText = "org.a11y.atspi.EditableText";
    static constexpr const char* value = "org.a11y.atspi.Value";
    static constexpr const char* action = "org.a11y.atspi.Action";
    static constexpr const char* table = "org.a11y.atspi.Table";

    // The registry's root object, whose children are the applications.
    static ObjectRef registryRoot();

    // None when the accessibility bus cannot be found or reached.
    static std::unique_ptr<AtspiBus> connect(int callTimeoutMs);
    ~AtspiBus();
    AtspiBus(const AtspiBus&) = delete;
    AtspiBus& operator=(const AtspiBus&) = delete;

    GDBusConnection* connection() const { return connection_; }
    // The session bus, where the accessibility bus's launcher answers; null when it could not be reached.
    GDBusConnection* session() const { return session_; }

    // A call into this process's own toolkit bridge made from the thread that runs the default main context is
    // refused at once with `cannotComplete`, as the bus would refuse it once the time-out ran out: the bridge
    // answers on that thread, which would be waiting on the call.
    Answer call(const BusCall& call) const;
    // The calls sent all at once and their answers in the same order.
    std::vector<Answer> callAll(const std::vector<BusCall>& calls) const;

    // Whether a bus name still has an owner (the application is still there).
    bool hasOwner(const std::string& bus) const;
    std::expected<platform::Pid, platform::AXError> pidOf(const std::string& bus) const;
    // Asks the registry to have applications send this event ("window:activate", …).
    void registerEvent(const char* event) const;

    // The session's switch for assistive technologies (org.a11y.Status IsEnabled): none when the session has no
    // accessibility bus launcher to ask.
    std::optional<bool> isEnabled() const;
    // Turns it on; false when the launcher refused or could not be asked.
    bool enable() const;

    // Whether a call to this bus name would wait on itself (above).
    bool waitsOnItself(const std::string& bus) const;

private:
    AtspiBus(GDBusConnection* connection, GDBusConnection* session, int callTimeoutMs)
        : connection_(connection), session_(session), timeoutMs_(callTimeoutMs) {}
    bool isOwnName(const std::string& bus) const;
    GDBusConnection* connection_;
    // Null when the session bus could not be reached.
    GDBusConnection* session_;
    int timeoutMs_;
    // Unique names seen, and whether this process owns them (a unique name is never given out again).
    mutable std::mutex ownNamesMutex_;
    mutable std::map<std::string, bool> ownNames_;
};

// Readers of replies.
std::vector<ObjectRef> objectRefs(GVariant* array); // a(so)
ObjectRef objectRef(GVariant* pair);                // (so)
std::string replyText(GVariant* string);            // s, made valid UTF-8

} // namespace quillory::atspi
