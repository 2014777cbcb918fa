#include "platform/atspi/AtspiTree.h"

#include "platform/atspi/AtspiRoles.h"
#include "platform/x11/ClientWindows.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <unordered_set>

namespace quillory::atspi {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;

namespace {

constexpr std::uint64_t systemWideId = 1;
constexpr int maximumPointDescent = 64;
constexpr std::size_t descendantSearchLimit = 200;
constexpr std::size_t focusSearchLimit = 2000;
// A list with more children than this is searched for a point by its children's extents; the toolkit's own
// hit test asks every child for its extents in turn.
constexpr std::int32_t bisectedListLength = 32;
constexpr std::uint32_t screenCoordinates = 0;
constexpr std::uint32_t windowCoordinates = 1;
constexpr std::uint32_t scrollAnywhere = 6;
constexpr std::uint32_t labelledByRelation = 2;

// Interfaces an object implements, as bits.
enum Interface : unsigned {
    componentInterface = 1,
    textInterface = 2,
    editableTextInterface = 4,
    valueInterface = 8,
    actionInterface = 16,
    tableInterface = 32,
};

std::string keyOf(const ObjectRef& object) { return object.bus + '\n' + object.path; }

bool isMenuFamily(Role role) {
    return role == Role::menu || role == Role::menuItem || role == Role::checkMenuItem || role == Role::radioMenuItem ||
           role == Role::tearoffMenuItem;
}
bool isRowRole(Role role) { return role == Role::listItem || role == Role::tableRow || role == Role::treeItem; }
bool isListRole(Role role) {
    return role == Role::list || role == Role::listBox || role == Role::tree || role == Role::treeTable || role == Role::table;
}
bool isHeaderRole(Role role) {
    return role == Role::columnHeader || role == Role::rowHeader || role == Role::tableColumnHeader || role == Role::tableRowHeader;
}
bool isRangeRole(Role role) {
    return role == Role::slider || role == Role::progressBar || role == Role::spinButton || role == Role::scrollBar ||
           role == Role::levelBar;
}
// Frames, dialogs and windows are windows wherever they are; the other window-like roles only as a child of the
// application (a web page's alert is not a window).
bool isAlwaysWindow(Role role) { return role == Role::frame || role == Role::dialog || role == Role::window; }

bool has(const std::vector<std::uint32_t>& states, State state) {
    const auto bit = static_cast<unsigned>(state);
    return bit / 32 < states.size() && (states[bit / 32] >> (bit % 32) & 1u);
}

Rect united(const Rect& a, const Rect& b) {
    const double minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
    return {{minX, minY}, {std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY}};
}

BusCall extentsCall(const ObjectRef& object, std::uint32_t coordinates = screenCoordinates) {
    return {object, AtspiBus::component, "GetExtents", g_variant_new("(u)", coordinates), "((iiii))"};
}

// Extents as the protocol gives them; items of a closed menu report the smallest integer as their place.
std::optional<Rect> extentsOf(const Reply& reply) {
    gint32 x = 0, y = 0, w = 0, h = 0;
    g_variant_get(reply.get(), "((iiii))", &x, &y, &w, &h);
    if (x == INT_MIN || y == INT_MIN || w < 0 || h < 0) return std::nullopt;
    return Rect{{double(x), double(y)}, {double(w), double(h)}};
}

// The words of a GetState reply.
std::vector<std::uint32_t> stateWords(const Reply& reply) {
    Reply array = reply.first();
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < g_variant_n_children(array.get()); ++i) {
        guint32 word = 0;
        g_variant_get_child(array.get(), i, "u", &word);
        words.push_back(word);
    }
    return words;
}

std::string textOf(const Answer& answer) {
    if (!answer) return {};
    Reply value = answer->first();
    return replyText(value.get());
}

} // namespace

// The best element found so far in the open menus: an item outranks the menu it lies in, and anything in a
// submenu outranks its parent menu, which the submenu covers.
struct AtspiTree::MenuHit {
    int score = -1;
    AXElement element;
};

std::unique_ptr<AtspiTree> AtspiTree::open(x11::X11Connection& connection, RunLoop& mainQueue, const char* displayName) {
    auto windowReader = x11::X11Connection::open(displayName);
    if (!windowReader) return nullptr;
    auto thread = AtspiThread::start(callTimeoutMs);
    if (!thread) return nullptr;
    std::unique_ptr<AtspiTree> tree(new AtspiTree(connection, mainQueue, std::move(thread), std::move(windowReader)));
    // A password field may have the focus already; no focus change would tell.
    tree->readFocusedElement();
    return tree;
}

AtspiTree::AtspiTree(x11::X11Connection& connection, RunLoop& mainQueue, std::unique_ptr<AtspiThread> thread,
                     std::unique_ptr<x11::X11Connection> windowReader)
    : connection_(connection), mainQueue_(mainQueue), thread_(std::move(thread)), windowReader_(std::move(windowReader)),
      alive_(std::make_shared<bool>(true)) {
    objects_[systemWideId] = AtspiBus::registryRoot();
    // Subscribed on the bus's thread, so that the events are dispatched there.
    thread_->run([this] {
        auto onSignal = [](GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar* member,
                           GVariant* parameters, gpointer self) {
            if (!sender || !path || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(siiva{sv})"))) return;
            const gchar* detail = nullptr;
            gint32 detail1 = 0, detail2 = 0;
            GVariant* any = nullptr;
            GVariant* properties = nullptr;
            g_variant_get(parameters, "(&siiv@a{sv})", &detail, &detail1, &detail2, &any, &properties);
            g_variant_unref(any);
            g_variant_unref(properties);
            const std::string type = std::string_view(member) == "Activate" ? "window:activate"
                                                                             : std::string("object:state-changed:") + (detail ? detail : "");
            static_cast<AtspiTree*>(self)->onEvent({sender, path}, type, detail1);
        };
        GDBusConnection* c = bus().connection();
        subscriptions_.push_back(g_dbus_connection_signal_subscribe(c, nullptr, "org.a11y.atspi.Event.Window", "Activate", nullptr,
                                                                    nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr));
        subscriptions_.push_back(g_dbus_connection_signal_subscribe(c, nullptr, "org.a11y.atspi.Event.Object", "StateChanged",
                                                                    nullptr, "active", G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr));
        subscriptions_.push_back(g_dbus_connection_signal_subscribe(c, nullptr, "org.a11y.atspi.Event.Object", "StateChanged",
                                                                    nullptr, "focused", G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr));
        // Applications send only the events someone registered for.
        for (const char* event : {"window:activate", "object:state-changed:active", "object:state-changed:focused"})
            bus().registerEvent(event);
        // Whether the process is trusted changes only with the launcher's switch, the launcher or the registry
        // coming or going, or the bus closing: hearing those lets the answer stand in between.
        auto changed = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
            static_cast<AtspiTree*>(self)->forgetTrust();
        };
        subscriptions_.push_back(g_dbus_connection_signal_subscribe(c, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                                    "NameOwnerChanged", "/org/freedesktop/DBus",
                                                                    "org.a11y.atspi.Registry", G_DBUS_SIGNAL_FLAGS_NONE,
                                                                    changed, this, nullptr));
        closedSignal_ = g_signal_connect_swapped(c, "closed", G_CALLBACK(+[](AtspiTree* self) { self->forgetTrust(); }), this);
        if (GDBusConnection* session = bus().session()) {
            sessionSubscriptions_.push_back(g_dbus_connection_signal_subscribe(
                session, "org.a11y.Bus", "org.freedesktop.DBus.Properties", "PropertiesChanged", "/org/a11y/bus",
                "org.a11y.Status", G_DBUS_SIGNAL_FLAGS_NONE, changed, this, nullptr));
            sessionSubscriptions_.push_back(g_dbus_connection_signal_subscribe(
                session, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
                "org.a11y.Bus", G_DBUS_SIGNAL_FLAGS_NONE, changed, this, nullptr));
        }
        std::lock_guard lock(trustMutex_);
        trustWatched_ = true;
    });
    configureHandler_ = connection_.addHandler([this](XEvent& event) {
        if (event.type == PropertyNotify && event.xproperty.window == connection_.root()) {
            if (event.xproperty.atom == connection_.atom("_NET_CLIENT_LIST")) {
                // Windows opened since an application's windows were first watched move too.
                std::set<platform::Pid> watching;
                for (const auto& [id, observer] : observers_)
                    for (const auto& registration : observer.registrations)
                        if (registration.second == "AXWindowMoved") watching.insert(observer.pid);
                for (auto pid : watching) watchWindowsOf(pid);
            } else if (event.xproperty.atom == connection_.atom("_NET_ACTIVE_WINDOW")) {
                // Another application (one that may publish nothing) took the focus: the next activation of the
                // last one is an application change again.
                // No active window at all is the moment a keyboard grab holds the focus, not another application.
                const ::Window active = x11::activeWindow(connection_);
                if (active && x11::windowPid(connection_, active).value_or(0) != lastActivatedPid_) lastActivatedPid_ = 0;
            }
            return;
        }
        if (event.type != ConfigureNotify) return;
        auto watched = watchedWindows_.find(event.xconfigure.window);
        if (watched == watchedWindows_.end()) return;
        const platform::Pid pid = watched->second;
        // The notification names the application's window element that sits on that X window.
        const Rect frame{{double(event.xconfigure.x), double(event.xconfigure.y)},
                         {double(event.xconfigure.width), double(event.xconfigure.height)}};
        AXElement best;
        double bestDistance = INFINITY;
        if (auto app = applicationOf(pid)) {
            const auto windows = windowsOf(*app);
            const auto frames = framesOf(windows);
            for (std::size_t i = 0; i < windows.size(); ++i) {
                const auto& f = frames[i];
                const double distance =
                    f ? std::abs(f->size.width - frame.size.width) + std::abs(f->size.height - frame.size.height) : INFINITY;
                if (!best || distance < bestDistance) {
                    bestDistance = distance;
                    best = handle(windows[i]);
                }
            }
        }
        if (best) deliver(pid, best, "AXWindowMoved");
    });
    XWindowAttributes root{};
    XGetWindowAttributes(connection_.display(), connection_.root(), &root);
    XSelectInput(connection_.display(), connection_.root(), root.your_event_mask | PropertyChangeMask);
}

AtspiTree::~AtspiTree() {
    *alive_ = false;
    configureHandler_ = {};
    thread_->run([this] {
        for (unsigned id : subscriptions_) g_dbus_connection_signal_unsubscribe(bus().connection(), id);
        subscriptions_.clear();
        for (unsigned id : sessionSubscriptions_) g_dbus_connection_signal_unsubscribe(bus().session(), id);
        sessionSubscriptions_.clear();
        if (closedSignal_) g_signal_handler_disconnect(bus().connection(), closedSignal_);
    });
}

AtspiTree::Known AtspiTree::known(const ObjectRef& object) {
    std::lock_guard lock(tableMutex_);
    auto found = known_.find(keyOf(object));
    return found == known_.end() ? Known{} : found->second;
}

void AtspiTree::remember(const ObjectRef& object, const std::function<void(Known&)>& change) {
    std::lock_guard lock(tableMutex_);
    change(known_[keyOf(object)]);
}

std::optional<ObjectRef> AtspiTree::object(const AXElement& element) const {
    std::lock_guard lock(tableMutex_);
    auto found = objects_.find(element.identity());
    if (found == objects_.end()) return std::nullopt;
    return found->second;
}

AXElement AtspiTree::handle(const ObjectRef& object) {
    if (object.isNull()) return {};
    std::lock_guard lock(tableMutex_);
    auto [it, inserted] = ids_.try_emplace(keyOf(object), 0);
    if (inserted) {
        it->second = nextId_++;
        objects_[it->second] = object;
    }
    return AXElement(it->second);
}

std::vector<AXElement> AtspiTree::handles(const std::vector<ObjectRef>& objects) {
    std::vector<AXElement> out;
    out.reserve(objects.size());
    for (const auto& o : objects) out.push_back(handle(o));
    return out;
}

std::expected<Role, AXError> AtspiTree::roleOf(const ObjectRef& object) {
    if (auto role = known(object).role) return *role;
    auto answer = bus().call({object, AtspiBus::accessible, "GetRole", nullptr, "(u)"});
    if (!answer) return std::unexpected(answer.error());
    guint32 value = 0;
    g_variant_get(answer->get(), "(u)", &value);
    const auto role = static_cast<Role>(value);
    if (role == Role::invalid) return std::unexpected(AXError::invalidUIElement);
    remember(object, [role](Known& k) { k.role = role; });
    return role;
}

std::vector<std::optional<Role>> AtspiTree::rolesOf(const std::vector<ObjectRef>& objects) {
    std::vector<std::optional<Role>> roles(objects.size());
    std::vector<BusCall> calls;
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        roles[i] = known(objects[i]).role;
        if (roles[i]) continue;
        calls.push_back({objects[i], AtspiBus::accessible, "GetRole", nullptr, "(u)"});
        asked.push_back(i);
    }
    const auto answers = bus().callAll(calls);
    for (std::size_t n = 0; n < asked.size(); ++n) {
        if (!answers[n]) continue;
        guint32 value = 0;
        g_variant_get(answers[n]->get(), "(u)", &value);
        const auto role = static_cast<Role>(value);
        if (role == Role::invalid) continue;
        roles[asked[n]] = role;
        remember(objects[asked[n]], [role](Known& k) { k.role = role; });
    }
    return roles;
}

std::expected<unsigned, AXError> AtspiTree::interfacesOf(const ObjectRef& object) {
    if (auto interfaces = known(object).interfaces) return *interfaces;
    auto answer = bus().call({object, AtspiBus::accessible, "GetInterfaces", nullptr, "(as)"});
    if (!answer) return std::unexpected(answer.error());
    unsigned bits = 0;
    GVariantIter* names = nullptr;
    g_variant_get(answer->get(), "(as)", &names);
    const gchar* name = nullptr;
    while (g_variant_iter_next(names, "&s", &name)) {
        const std::string_view n = name;
        if (n == AtspiBus::component) bits |= componentInterface;
        else if (n == AtspiBus::text) bits |= textInterface;
        else if (n == AtspiBus::editableText) bits |= editableTextInterface;
        else if (n == AtspiBus::value) bits |= valueInterface;
        else if (n == AtspiBus::action) bits |= actionInterface;
        else if (n == AtspiBus::table) bits |= tableInterface;
    }
    g_variant_iter_free(names);
    remember(object, [bits](Known& k) { k.interfaces = bits; });
    return bits;
}

bool AtspiTree::implements(const ObjectRef& object, unsigned interface) {
    auto bits = interfacesOf(object);
    return bits && (*bits & interface);
}

std::expected<std::vector<ObjectRef>, AXError> AtspiTree::childrenOf(const ObjectRef& object) {
    auto answer = bus().call({object, AtspiBus::accessible, "GetChildren", nullptr, "(a(so))"});
    if (answer) {
        Reply list = answer->first();
        auto children = objectRefs(list.get());
        std::erase_if(children, [](const ObjectRef& c) { return c.isNull(); });
        // A socket (the holder of a web view's page, say) lists none of what it embeds, which it only hands out
        // one at a time: an empty filler is asked once more that way.
        if (!children.empty() || roleOf(object).value_or(Role::invalid) != Role::filler) return children;
    } else if (answer.error() != AXError::attributeUnsupported) {
        return std::unexpected(answer.error());
    }
    // A toolkit without the whole list: one child at a time, all asked at once.
    auto count = bus().call(BusCall::property(object, AtspiBus::accessible, "ChildCount"));
    if (!count) return std::unexpected(count.error());
    Reply n = count->first();
    const gint32 total = n.get() && g_variant_is_of_type(n.get(), G_VARIANT_TYPE_INT32) ? g_variant_get_int32(n.get()) : 0;
    std::vector<BusCall> calls;
    for (gint32 i = 0; i < total; ++i) calls.push_back({object, AtspiBus::accessible, "GetChildAtIndex", g_variant_new("(i)", i), "((so))"});
    std::vector<ObjectRef> children;
    for (const auto& child : bus().callAll(calls)) {
        // Fewer children than counted: the tree changed under the walk, which ends here.
        if (!child) break;
        Reply pair = child->first();
        ObjectRef ref = objectRef(pair.get());
        if (ref.isNull()) break;
        children.push_back(std::move(ref));
    }
    return children;
}

std::expected<std::vector<std::uint32_t>, AXError> AtspiTree::statesOf(const ObjectRef& object) {
    auto answer = bus().call({object, AtspiBus::accessible, "GetState", nullptr, "(au)"});
    if (!answer) return std::unexpected(answer.error());
    std::vector<std::uint32_t> words;
    GVariantIter* iter = nullptr;
    g_variant_get(answer->get(), "(au)", &iter);
    guint32 word = 0;
    while (g_variant_iter_next(iter, "u", &word)) words.push_back(word);
    g_variant_iter_free(iter);
    return words;
}

bool AtspiTree::hasState(const ObjectRef& object, State state) {
    auto states = statesOf(object);
    return states && has(*states, state);
}

std::vector<bool> AtspiTree::haveState(const std::vector<ObjectRef>& objects, State state) {
    std::vector<BusCall> calls;
    for (const auto& o : objects) calls.push_back({o, AtspiBus::accessible, "GetState", nullptr, "(au)"});
    std::vector<bool> out;
    for (const auto& answer : bus().callAll(calls)) out.push_back(answer && has(stateWords(*answer), state));
    return out;
}

std::vector<ObjectRef> AtspiTree::childrenOfEach(const std::vector<ObjectRef>& parents) {
    std::vector<BusCall> calls;
    for (const auto& o : parents) calls.push_back({o, AtspiBus::accessible, "GetChildren", nullptr, "(a(so))"});
    std::vector<ObjectRef> children;
    for (const auto& answer : bus().callAll(calls)) {
        if (!answer) continue;
        Reply list = answer->first();
        for (auto& child : objectRefs(list.get()))
            if (!child.isNull()) children.push_back(std::move(child));
    }
    return children;
}

std::string AtspiTree::nameOf(const ObjectRef& object) { return textOf(bus().call(BusCall::property(object, AtspiBus::accessible, "Name"))); }

std::optional<ObjectRef> AtspiTree::parentOf(const ObjectRef& object) {
    auto answer = bus().call(BusCall::property(object, AtspiBus::accessible, "Parent"));
    if (!answer) return std::nullopt;
    Reply pair = answer->first();
    ObjectRef parent = objectRef(pair.get());
    if (parent.isNull()) return std::nullopt;
    return parent;
}

std::optional<std::string> AtspiTree::labelledByName(const ObjectRef& object) {
    auto answer = bus().call({object, AtspiBus::accessible, "GetRelationSet", nullptr, "(a(ua(so)))"});
    if (!answer) return std::nullopt;
    Reply relations = answer->first();
    for (std::size_t i = 0; i < g_variant_n_children(relations.get()); ++i) {
        GVariant* relation = g_variant_get_child_value(relations.get(), i);
        guint32 type = 0;
        GVariant* targets = nullptr;
        g_variant_get(relation, "(u@a(so))", &type, &targets);
        auto refs = objectRefs(targets);
        g_variant_unref(targets);
        g_variant_unref(relation);
        if (type == labelledByRelation && !refs.empty()) return nameOf(refs.front());
    }
    return std::nullopt;
}

std::expected<std::optional<Rect>, AXError> AtspiTree::frameOf(const ObjectRef& object) {
    if (givesWindowExtents(object)) {
        auto answer = bus().call(extentsCall(object, windowCoordinates));
        if (!answer) return std::unexpected(answer.error());
        auto window = topLevelWindowOf(object);
        return onScreen(extentsOf(*answer), window ? windowOrigin(*window) : std::nullopt);
    }
    auto answer = bus().call(extentsCall(object));
    if (!answer) return std::unexpected(answer.error());
    return toGlobal(extentsOf(*answer));
}

std::vector<std::optional<Rect>> AtspiTree::framesOf(const std::vector<ObjectRef>& objects) {
    std::vector<BusCall> calls;
    std::vector<bool> windowExtents;
    for (const auto& o : objects) {
        windowExtents.push_back(givesWindowExtents(o));
        calls.push_back(extentsCall(o, windowExtents.back() ? windowCoordinates : screenCoordinates));
    }
    const auto answers = bus().callAll(calls);
    // Siblings share their window: its place is read once.
    std::vector<std::pair<std::string, std::optional<Point>>> origins;
    std::vector<std::optional<Rect>> frames;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto& answer = answers[i];
        if (!answer) {
            frames.emplace_back();
            continue;
        }
        if (!windowExtents[i]) {
            frames.push_back(toGlobal(extentsOf(*answer)));
            continue;
        }
        std::optional<Point> origin;
        if (auto window = topLevelWindowOf(objects[i])) {
            const std::string key = window->bus + window->path;
            auto known = std::find_if(origins.begin(), origins.end(), [&](const auto& o) { return o.first == key; });
            if (known == origins.end()) known = origins.insert(origins.end(), {key, windowOrigin(*window)});
            origin = known->second;
        }
        frames.push_back(onScreen(extentsOf(*answer), origin));
    }
    return frames;
}

std::optional<Rect> AtspiTree::onScreen(std::optional<Rect> extents, std::optional<Point> origin) {
    // Without its window's place an element has none the program could use.
    if (!extents || !origin) return std::nullopt;
    return Rect{{origin->x + extents->origin.x, origin->y + extents->origin.y}, extents->size};
}

namespace {

// Where a toolkit's window lies inside its X window: GTK 4 draws its own border around it, as wide on each side
// (the window manager is not told how wide when it does not ask).
std::optional<Point> contentOrigin(const x11::ClientWindow& client, const Size& content) {
    const double dw = client.frame.size.width - content.width, dh = client.frame.size.height - content.height;
    if (dw < 0 || dh < 0 || dw > 64 || dh > 64) return std::nullopt;
    return Point{client.frame.origin.x + std::floor(dw / 2), client.frame.origin.y + std::floor(dh / 2)};
}

} // namespace

bool AtspiTree::givesWindowExtents(const ObjectRef& object) {
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(tableMutex_);
        if (auto found = windowExtentApps_.find(object.bus); found != windowExtentApps_.end()) return found->second;
        // An application that has not told yet (no window shown, or one at 0,0) is asked again a second later.
        if (auto asked = windowExtentsAsked_.find(object.bus);
            asked != windowExtentsAsked_.end() && now - asked->second < std::chrono::seconds(1))
            return false;
        windowExtentsAsked_[object.bus] = now;
    }
    const auto pid = pidOf(object);
    const auto app = pid ? applicationOf(*pid) : std::nullopt;
    if (!app) return false;
    const auto windows = windowsOf(*app);
    std::vector<BusCall> calls;
    for (const auto& w : windows) calls.push_back(extentsCall(w, screenCoordinates));
    const auto answers = bus().callAll(calls);
    std::vector<x11::ClientWindow> clients;
    {
        std::lock_guard lock(windowReaderMutex_);
        clients = x11::clientWindows(*windowReader_, false);
    }
    // One window tells: at 0,0 in an X window of its size (give or take the toolkit's border) that lies
    // elsewhere, the toolkit gives window-relative extents; anywhere else, it gives the screen's. A window whose
    // X window is at 0,0 too tells nothing yet.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        auto extents = answers[i] ? extentsOf(*answers[i]) : std::nullopt;
        if (!extents || extents->size.width < 1 || extents->size.height < 1) continue;
        std::optional<bool> tells;
        if (extents->origin.x != 0 || extents->origin.y != 0) tells = false;
        for (const auto& client : clients) {
            if (tells || client.pid != *pid || client.hidden || !contentOrigin(client, extents->size)) continue;
            const Point root = toRoot(client.frame.origin);
            if (root.x != 0 || root.y != 0) tells = true;
        }
        if (!tells) continue;
        std::lock_guard lock(tableMutex_);
        windowExtentApps_[object.bus] = *tells;
        return *tells;
    }
    return false;
}

std::optional<ObjectRef> AtspiTree::topLevelWindowOf(const ObjectRef& object) {
    // Kept: an element does not change windows while it lives. The walk stops at the first element whose window
    // is known.
    std::vector<ObjectRef> chain;
    std::optional<ObjectRef> window;
    ObjectRef current = object;
    for (int depth = 0; depth < 2 * maximumPointDescent && !window; ++depth) {
        if (auto kept = known(current).window) {
            window = kept;
            break;
        }
        chain.push_back(current);
        auto role = roleOf(current);
        if (!role) return std::nullopt;
        if (*role == Role::application) return std::nullopt;
        if (isTopLevelWindow(current, *role)) {
            window = current;
            break;
        }
        auto parent = parentOf(current);
        if (!parent) return std::nullopt;
        current = std::move(*parent);
    }
    if (!window) return std::nullopt;
    for (const auto& o : chain) remember(o, [&](Known& k) { k.window = window; });
    return window;
}

std::optional<x11::ClientWindow> AtspiTree::clientOfWindow(const ObjectRef& window, Size content) {
    const auto pid = pidOf(window);
    if (!pid) return std::nullopt;
    const std::string title = nameOf(window);
    std::lock_guard lock(windowReaderMutex_);
    // The process's X window that holds one of the window's size, the one with its title first.
    std::optional<x11::ClientWindow> best;
    for (auto& client : x11::clientWindows(*windowReader_, false)) {
        if (client.pid != *pid || client.hidden || !contentOrigin(client, content)) continue;
        if (!best || (client.title == title && best->title != title)) best = std::move(client);
    }
    return best;
}

std::optional<Point> AtspiTree::windowOrigin(const ObjectRef& window) {
    auto answer = bus().call(extentsCall(window, windowCoordinates));
    const auto extents = answer ? extentsOf(*answer) : std::nullopt;
    if (!extents) return std::nullopt;
    const auto client = clientOfWindow(window, extents->size);
    return client ? contentOrigin(*client, extents->size) : std::nullopt;
}

// The toolkit's extents are root coordinates; the program's start at the primary monitor.
std::optional<Rect> AtspiTree::toGlobal(std::optional<Rect> root) {
    if (!root) return root;
    std::lock_guard lock(windowReaderMutex_);
    return windowReader_->toGlobal(*root);
}

Point AtspiTree::toRoot(Point global) {
    std::lock_guard lock(windowReaderMutex_);
    return windowReader_->toRoot(global);
}

std::expected<platform::Pid, AXError> AtspiTree::pidOf(const ObjectRef& object) {
    {
        std::lock_guard lock(tableMutex_);
        if (auto found = pids_.find(object.bus); found != pids_.end()) return found->second;
    }
    auto pid = bus().pidOf(object.bus);
    if (!pid) return std::unexpected(pid.error());
    std::lock_guard lock(tableMutex_);
    pids_[object.bus] = *pid;
    return *pid;
}

bool AtspiTree::isGone(const ObjectRef& object) { return !bus().hasOwner(object.bus); }

AtspiTree::MenuPlace AtspiTree::menuPlace(const ObjectRef& object, Role role) {
    if (!isMenuFamily(role)) return MenuPlace::none;
    // Kept for as long as the object lives: every read of a menu object asks for its place, and reading the
    // parent is a call into the application.
    if (auto place = known(object).place) return *place;
    const auto parent = parentOf(object);
    const auto parentRole = parent ? roleOf(*parent) : std::unexpected(AXError::noValue);
    MenuPlace place = MenuPlace::item;
    if (parentRole && *parentRole == Role::menuBar) place = MenuPlace::barItem;
    else if (role == Role::menu) place = parentRole && isMenuFamily(*parentRole) ? MenuPlace::opener : MenuPlace::menu;
    if (parentRole) remember(object, [place](Known& k) { k.place = place; });
    return place;
}

bool AtspiTree::opensMenuAt(MenuPlace place, Role role) {
    return place == MenuPlace::opener || (place == MenuPlace::barItem && role == Role::menu);
}

bool AtspiTree::opensMenu(const ObjectRef& object) {
    auto role = roleOf(object);
    return role && *role == Role::menu && opensMenuAt(menuPlace(object, *role), Role::menu);
}

AXElement AtspiTree::menuHandle(const ObjectRef& owner) {
    const AXElement item = handle(owner);
    std::lock_guard lock(tableMutex_);
    auto [it, inserted] = menusByOwner_.try_emplace(item.identity(), 0);
    if (inserted) {
        it->second = nextId_++;
        menuOwners_.emplace(it->second, item.identity());
    }
    return AXElement(it->second);
}

std::optional<ObjectRef> AtspiTree::menuOwner(const AXElement& element) const {
    std::uint64_t owner = 0;
    {
        std::lock_guard lock(tableMutex_);
        auto found = menuOwners_.find(element.identity());
        if (found == menuOwners_.end()) return std::nullopt;
        owner = found->second;
    }
    return object(AXElement(owner));
}

std::expected<AXValue, AXError> AtspiTree::readMenu(const ObjectRef& owner, std::string_view name) {
    if (name == "AXRole") return AXValue(std::string("AXMenu"));
    if (name == "AXRoleDescription") return AXValue(std::string("menu"));
    if (name == "AXParent") return AXValue(handle(owner));
    if (name == "AXEnabled") return AXValue(hasState(owner, State::sensitive));
    if (name == "AXFocused" || name == "AXSelected") return AXValue(false);
    if (name == "AXSubrole" || name == "AXTitle" || name == "AXDescription" || name == "AXIdentifier" ||
        name == "AXPlaceholderValue")
        return std::unexpected(AXError::noValue);
    const bool wantsChildren = name == "AXChildren" || name == "AXChildrenInNavigationOrder";
    const bool wantsFrame = name == "AXFrame" || name == "AXPosition" || name == "AXSize";
    if (!wantsChildren && !wantsFrame) return std::unexpected(AXError::attributeUnsupported);
    auto children = childrenOf(owner);
    if (!children) return std::unexpected(children.error());
    if (wantsChildren) return AXValue(handles(*children));
    // An open menu lies where its items are; a closed one has no place.
    std::optional<Rect> extent;
    for (const auto& frame : framesOf(*children))
        if (frame) extent = extent ? united(*extent, *frame) : *frame;
    if (!extent) return std::unexpected(AXError::noValue);
    if (name == "AXPosition") return AXValue(extent->origin);
    if (name == "AXSize") return AXValue(extent->size);
    return AXValue(*extent);
}

std::optional<ObjectRef> AtspiTree::descendantWithRole(const ObjectRef& window, Role wanted) {
    // Breadth first, level by level, each level's reads sent at once; bounded, as what is looked for sits near
    // the top.
    std::vector<ObjectRef> level{window};
    std::size_t seen = 0;
    while (!level.empty() && seen < descendantSearchLimit) {
        if (level.size() > descendantSearchLimit - seen) level.resize(descendantSearchLimit - seen);
        seen += level.size();
        const auto roles = rolesOf(level);
        std::vector<ObjectRef> parents;
        for (std::size_t i = 0; i < level.size(); ++i) {
            if (roles[i] == wanted) return level[i];
            if (!roles[i] || *roles[i] == Role::menu || isListRole(*roles[i])) continue;
            parents.push_back(level[i]);
        }
        level = childrenOfEach(parents);
    }
    return std::nullopt;
}

void AtspiTree::findInOpenMenus(const ObjectRef& container, bool isBar, std::optional<AXElement> menu, Point point, int depth,
                                MenuHit& best) {
    auto children = childrenOf(container);
    if (!children) return;
    const auto frames = framesOf(*children);
    std::optional<Rect> extent;
    std::vector<ObjectRef> openers;
    for (std::size_t i = 0; i < children->size(); ++i) {
        const auto& frame = frames[i];
        const ObjectRef& child = (*children)[i];
        if (frame && !isBar) {
            extent = extent ? united(*extent, *frame) : *frame;
            if (frame->contains(point) && 2 * depth + 1 > best.score) best = {2 * depth + 1, handle(child)};
        }
        if (frame && opensMenu(child)) openers.push_back(child);
    }
    // The item whose submenu is open stays selected.
    const auto selected = haveState(openers, State::selected);
    for (std::size_t i = 0; i < openers.size(); ++i)
        if (selected[i]) findInOpenMenus(openers[i], false, menuHandle(openers[i]), point, depth + 1, best);
    if (menu && extent && extent->contains(point) && 2 * depth > best.score) best = {2 * depth, *menu};
}

std::optional<AXElement> AtspiTree::openMenuElementAt(const ObjectRef& app, Point point) {
    MenuHit best;
    for (const ObjectRef& window : windowsOf(app)) {
        auto role = roleOf(window);
        if (role && *role == Role::window) {
            // A pop-up of its own (a context menu) holds its menu directly.
            if (auto children = childrenOf(window)) {
                const auto roles = rolesOf(*children);
                for (std::size_t i = 0; i < children->size(); ++i)
                    if (roles[i] == Role::menu) findInOpenMenus((*children)[i], false, handle((*children)[i]), point, 1, best);
            }
        } else if (auto bar = descendantWithRole(window, Role::menuBar)) {
            findInOpenMenus(*bar, true, std::nullopt, point, 0, best);
        }
    }
    if (best.score < 0) return std::nullopt;
    return best.element;
}

std::optional<Rect> AtspiTree::closedSubmenuItemFrame(const ObjectRef& item) {
    ObjectRef current = item;
    for (int depth = 0; depth < maximumPointDescent; ++depth) {
        auto opener = parentOf(current);
        if (!opener) return std::nullopt;
        current = *opener;
        auto role = roleOf(current);
        const bool isOpener = role && *role == Role::menu && menuPlace(current, *role) == MenuPlace::opener;
        if (!isOpener) return std::nullopt;
        auto frame = frameOf(current);
        if (frame && *frame) return *frame;
    }
    return std::nullopt;
}

std::optional<Rect> AtspiTree::clientArea(const ObjectRef& window, const Rect& outer) {
    const auto pid = pidOf(window);
    if (!pid) return std::nullopt;
    // The toolkit reports the window manager's frame around the client; the client inside it is the window.
    // The window reader is this tree's own connection, used by one thread at a time.
    std::lock_guard lock(windowReaderMutex_);
    std::optional<Rect> best;
    double bestSlack = INFINITY;
    for (const auto& client : x11::clientWindows(*windowReader_, false)) {
        if (client.pid != *pid || client.hidden) continue;
        const Rect& f = client.frame;
        if (f.origin.x < outer.origin.x || f.origin.y < outer.origin.y || f.maxX() > outer.maxX() || f.maxY() > outer.maxY())
            continue;
        const double slack = (outer.size.width - f.size.width) + (outer.size.height - f.size.height);
        if (slack < bestSlack) {
            bestSlack = slack;
            best = f;
        }
    }
    return best;
}

std::vector<ObjectRef> AtspiTree::windowsOf(const ObjectRef& app) {
    std::vector<ObjectRef> windows;
    auto children = childrenOf(app);
    if (!children) return windows;
    const auto roles = rolesOf(*children);
    std::vector<ObjectRef> popups;
    for (std::size_t i = 0; i < children->size(); ++i) {
        if (!roles[i] || !isWindowRole(*roles[i])) continue;
        remember((*children)[i], [](Known& k) { k.topLevel = true; });
        if (*roles[i] == Role::window) popups.push_back((*children)[i]);
    }
    // Toolkits publish their popup menus as windows of their own; a closed one is not a window of the app.
    const auto showing = haveState(popups, State::showing);
    for (std::size_t i = 0; i < children->size(); ++i) {
        if (!roles[i] || !isWindowRole(*roles[i])) continue;
        if (*roles[i] == Role::window) {
            const auto at = std::find(popups.begin(), popups.end(), (*children)[i]) - popups.begin();
            if (!showing[std::size_t(at)]) continue;
        }
        windows.push_back((*children)[i]);
    }
    return windows;
}

std::optional<ObjectRef> AtspiTree::activeWindowOf(const ObjectRef& app) {
    const auto windows = windowsOf(app);
    const auto active = haveState(windows, State::active);
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (active[i]) return windows[i];
    return std::nullopt;
}

bool AtspiTree::isTopLevelWindow(const ObjectRef& object, Role role) {
    if (isAlwaysWindow(role)) return true;
    if (!isWindowRole(role)) return false;
    if (auto topLevel = known(object).topLevel) return *topLevel;
    auto parent = parentOf(object);
    if (!parent) return false;
    auto parentRole = roleOf(*parent);
    if (!parentRole) return false;
    const bool topLevel = *parentRole == Role::application;
    remember(object, [topLevel](Known& k) { k.topLevel = topLevel; });
    return topLevel;
}

std::optional<ObjectRef> AtspiTree::applicationOf(platform::Pid pid) {
    // The application a process published last time, while it is still on the bus.
    std::uint64_t knownApp = 0;
    {
        std::lock_guard lock(tableMutex_);
        if (auto found = appsByPid_.find(pid); found != appsByPid_.end()) knownApp = found->second;
    }
    if (knownApp)
        if (auto app = object(AXElement(knownApp)); app && !isGone(*app)) return app;
    auto apps = childrenOf(AtspiBus::registryRoot());
    if (!apps) return std::nullopt;
    // The process ids of applications not seen before, asked all at once.
    std::vector<BusCall> calls;
    std::vector<std::size_t> asked;
    std::vector<std::optional<platform::Pid>> pids(apps->size());
    {
        std::lock_guard lock(tableMutex_);
        for (std::size_t i = 0; i < apps->size(); ++i)
            if (auto found = pids_.find((*apps)[i].bus); found != pids_.end()) pids[i] = found->second;
    }
    for (std::size_t i = 0; i < apps->size(); ++i) {
        if (pids[i]) continue;
        calls.push_back({{"org.freedesktop.DBus", "/org/freedesktop/DBus"}, "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                         g_variant_new("(s)", (*apps)[i].bus.c_str()), "(u)"});
        asked.push_back(i);
    }
    const auto answers = bus().callAll(calls);
    for (std::size_t n = 0; n < asked.size(); ++n) {
        if (!answers[n]) continue;
        guint32 value = 0;
        g_variant_get(answers[n]->get(), "(u)", &value);
        pids[asked[n]] = static_cast<platform::Pid>(value);
        std::lock_guard lock(tableMutex_);
        pids_[(*apps)[asked[n]].bus] = static_cast<platform::Pid>(value);
    }
    for (std::size_t i = 0; i < apps->size(); ++i) {
        if (pids[i] != pid) continue;
        const AXElement app = handle((*apps)[i]);
        std::lock_guard lock(tableMutex_);
        appsByPid_[pid] = app.identity();
        return (*apps)[i];
    }
    return std::nullopt;
}

bool AtspiTree::isProcessTrusted(bool prompt) {
    std::lock_guard lock(trustMutex_);
    // Asking is turning the session's switch on: there is no one else to ask.
    if (prompt && bus().enable()) {
        trustAskedAt_.reset();
        trustKnown_ = false;
    }
    // Asked on every input event and polled: the bus's answer is kept rather than asked each time.
    if (trustKnown_) return trusted_;
    const auto now = std::chrono::steady_clock::now();
    if (trustAskedAt_ && now - *trustAskedAt_ < trustKept) return trusted_;
    // A session without the launcher's switch (a bus given by address) is judged by the bus answering alone.
    trusted_ = bool(bus().call(BusCall::property(AtspiBus::registryRoot(), AtspiBus::accessible, "ChildCount"))) &&
               bus().isEnabled().value_or(true);
    trustAskedAt_ = now;
    trustKnown_ = trustWatched_;
    return trusted_;
}

void AtspiTree::forgetTrust() {
    {
        std::lock_guard lock(trustMutex_);
        trustKnown_ = false;
        trustAskedAt_.reset();
        if (!trustWatcher_) return;
    }
    mainQueue_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        std::function<void()> watcher;
        {
            std::lock_guard lock(trustMutex_);
            watcher = trustWatcher_;
        }
        if (watcher) watcher();
    });
}

bool AtspiTree::watchTrust(std::function<void()> changed) {
    std::lock_guard lock(trustMutex_);
    if (!trustWatched_) return false;
    trustWatcher_ = std::move(changed);
    return true;
}

void AtspiTree::stopWatchingTrust() {
    std::lock_guard lock(trustMutex_);
    trustWatcher_ = nullptr;
}

AXElement AtspiTree::systemWide() { return AXElement(systemWideId); }

AXElement AtspiTree::application(platform::Pid pid) {
    if (auto app = applicationOf(pid)) return handle(*app);
    // A process that publishes nothing still gets a handle, which every read refuses.
    std::lock_guard lock(tableMutex_);
    auto [it, inserted] = missingApps_.try_emplace(pid, 0);
    if (inserted) it->second = nextId_++;
    return AXElement(it->second);
}

std::expected<platform::Pid, AXError> AtspiTree::pid(const AXElement& element) {
    if (element.identity() == systemWideId) return std::unexpected(AXError::illegalArgument);
    auto o = menuOwner(element);
    if (!o) o = object(element);
    if (!o) return std::unexpected(AXError::invalidUIElement);
    return pidOf(*o);
}

std::expected<AXValue, AXError> AtspiTree::attribute(const AXElement& element, std::string_view name) {
    if (auto owner = menuOwner(element)) return readMenu(*owner, name);
    auto o = object(element);
    if (!o) return std::unexpected(AXError::invalidUIElement);
    if (element.identity() != systemWideId) return read(*o, name);
    if (name == "AXRole") return AXValue(std::string("AXSystemWide"));
    if (name == "AXFocusedApplication") {
        auto apps = childrenOf(*o);
        if (!apps) return std::unexpected(apps.error());
        for (const auto& app : *apps)
            if (activeWindowOf(app)) return AXValue(handle(app));
        return std::unexpected(AXError::noValue);
    }
    return std::unexpected(AXError::attributeUnsupported);
}

// What every reader of one element's attributes starts from.
struct AtspiTree::ElementRead {
    const ObjectRef& o;
    Role role;
    MenuPlace place;
    std::string_view axName;
    bool isWindow;
};

namespace {

using Result = std::expected<AXValue, AXError>;

Result text(std::string value) { return AXValue(std::move(value)); }
Result none() { return std::unexpected(AXError::noValue); }
Result unsupported() { return std::unexpected(AXError::attributeUnsupported); }

} // namespace

// Each attribute and the reader that answers it, by the interface the answer comes through.
const std::vector<std::pair<std::string_view, AtspiTree::AttributeReader>>& AtspiTree::attributeReaders() {
    static const std::vector<std::pair<std::string_view, AttributeReader>> readers{
        {"AXRole", &AtspiTree::readNaming},
        {"AXSubrole", &AtspiTree::readNaming},
        {"AXRoleDescription", &AtspiTree::readNaming},
        {"AXTitle", &AtspiTree::readNaming},
        {"AXDescription", &AtspiTree::readNaming},
        {"AXPlaceholderValue", &AtspiTree::readNaming},
        {"AXIdentifier", &AtspiTree::readNaming},
        {"AXValue", &AtspiTree::readValue},
        {"AXFrame", &AtspiTree::readFrame},
        {"AXPosition", &AtspiTree::readFrame},
        {"AXSize", &AtspiTree::readFrame},
        {"AXEnabled", &AtspiTree::readStates},
        {"AXFocused", &AtspiTree::readStates},
        {"AXSelected", &AtspiTree::readStates},
        {"AXMinimized", &AtspiTree::readStates},
        {"AXMain", &AtspiTree::readStates},
        {"AXChildren", &AtspiTree::readHierarchy},
        {"AXChildrenInNavigationOrder", &AtspiTree::readHierarchy},
        {"AXParent", &AtspiTree::readHierarchy},
        {"AXRows", &AtspiTree::readHierarchy},
        {"AXWindows", &AtspiTree::readApplication},
        {"AXFocusedWindow", &AtspiTree::readApplication},
        {"AXMainWindow", &AtspiTree::readApplication},
        {"AXMenuBar", &AtspiTree::readApplication},
    };
    return readers;
}

std::expected<AXValue, AXError> AtspiTree::read(const ObjectRef& o, std::string_view name) {
    auto role = roleOf(o);
    if (!role) return std::unexpected(role.error());
    const MenuPlace place = menuPlace(o, *role);
    std::string_view axName = axRole(*role, *role == Role::text && hasState(o, State::multiLine));
    const bool isWindow = isTopLevelWindow(o, *role);
    if (isWindow) axName = "AXWindow";
    if (place == MenuPlace::barItem) axName = "AXMenuBarItem";
    if (place == MenuPlace::opener) axName = "AXMenuItem";
    const ElementRead element{o, *role, place, axName, isWindow};
    for (const auto& [attribute, reader] : attributeReaders())
        if (attribute == name) return (this->*reader)(element, name);
    return unsupported();
}

std::expected<AXValue, AXError> AtspiTree::readState(const ObjectRef& o, State s) {
    auto states = statesOf(o);
    if (!states) return std::unexpected(states.error());
    return AXValue(has(*states, s));
}

// The Accessible interface's names and attributes.
std::expected<AXValue, AXError> AtspiTree::readNaming(const ElementRead& e, std::string_view name) {
    const ObjectRef& o = e.o;
    if (name == "AXRole") return text(std::string(e.axName));
    if (name == "AXSubrole") {
        if (e.axName == "AXUnknown") return text("AXUnknown");
        return none();
    }
    if (name == "AXRoleDescription") return text(textOf(bus().call({o, AtspiBus::accessible, "GetLocalizedRoleName", nullptr, "(s)"})));
    if (name == "AXTitle") {
        switch (titleSource(e.axName)) {
        case TitleSource::name: return text(nameOf(o));
        case TitleSource::labelledBy: {
            // GTK 3 names a field through the label it is labelled by; Chromium, Qt and GTK 4 give the field
            // the label's text as its own name (Chromium from <label for>, publishing no relation). A field with
            // neither is titled by its placeholder, so that fields differing only by place are told apart.
            if (auto label = labelledByName(o); label && !label->empty()) return text(std::move(*label));
            if (std::string own = nameOf(o); !own.empty()) return text(std::move(own));
            auto placeholder = readNaming(e, "AXPlaceholderValue");
            if (placeholder && !std::get<std::string>(*placeholder).empty()) return placeholder;
            return none();
        }
        case TitleSource::none: return none();
        }
    }
    if (name == "AXDescription") {
        if (e.axName == "AXStaticText") return text(nameOf(o));
        return text(textOf(bus().call(BusCall::property(o, AtspiBus::accessible, "Description"))));
    }
    if (name == "AXPlaceholderValue") {
        auto answer = bus().call({o, AtspiBus::accessible, "GetAttributes", nullptr, "(a{ss})"});
        if (!answer) return none();
        Reply attributes = answer->first();
        const gchar* placeholder = nullptr;
        if (g_variant_lookup(attributes.get(), "placeholder-text", "&s", &placeholder) && placeholder) return text(placeholder);
        return none();
    }
    // AXIdentifier
    std::string id = textOf(bus().call(BusCall::property(o, AtspiBus::accessible, "AccessibleId")));
    if (id.empty()) return none();
    return text(std::move(id));
}

// A check box's state, or the Value or Text interface's content.
std::expected<AXValue, AXError> AtspiTree::readValue(const ElementRead& e, std::string_view) {
    const ObjectRef& o = e.o;
    if (e.role == Role::checkBox) {
        auto checked = readState(o, State::checked);
        if (!checked) return checked;
        return AXValue(std::int64_t(std::get<bool>(*checked) ? 1 : 0));
    }
    if (isRangeRole(e.role) && implements(o, valueInterface)) {
        auto answer = bus().call(BusCall::property(o, AtspiBus::value, "CurrentValue"));
        if (!answer) return std::unexpected(answer.error());
        Reply value = answer->first();
        if (!value.get() || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_DOUBLE)) return std::unexpected(AXError::failure);
        return AXValue(g_variant_get_double(value.get()));
    }
    if ((e.axName == "AXTextField" || e.axName == "AXTextArea" || e.axName == "AXStaticText") && implements(o, textInterface)) {
        auto count = bus().call(BusCall::property(o, AtspiBus::text, "CharacterCount"));
        if (!count) return std::unexpected(count.error());
        Reply n = count->first();
        const gint32 length = n.get() && g_variant_is_of_type(n.get(), G_VARIANT_TYPE_INT32) ? g_variant_get_int32(n.get()) : 0;
        auto contents = bus().call({o, AtspiBus::text, "GetText", g_variant_new("(ii)", 0, length), "(s)"});
        if (!contents) return std::unexpected(contents.error());
        return text(textOf(contents));
    }
    return unsupported();
}

// The Component interface's extents, as the program's frame, origin or size.
std::expected<AXValue, AXError> AtspiTree::readFrame(const ElementRead& e, std::string_view name) {
    const ObjectRef& o = e.o;
    auto extents = frameOf(o);
    if (!extents) return std::unexpected(extents.error());
    std::optional<Rect> frame = *extents;
    // An item of a closed submenu is where hovering its opener would show it: reachable, as a menu path
    // search needs it to be, though not yet drawn.
    if (!frame && (e.place == MenuPlace::item || e.place == MenuPlace::opener)) frame = closedSubmenuItemFrame(o);
    if (!frame) return std::unexpected(isGone(o) ? AXError::invalidUIElement : AXError::noValue);
    // A window that knows only itself is its X window, as the window list has it.
    if (e.isWindow && givesWindowExtents(o)) {
        if (auto client = clientOfWindow(o, frame->size)) frame = client->frame;
    } else if (e.isWindow) {
        if (auto client = clientArea(o, *frame)) frame = client;
    }
    if (name == "AXPosition") return AXValue(frame->origin);
    if (name == "AXSize") return AXValue(frame->size);
    return AXValue(*frame);
}

// The states; a window's minimized and main states.
std::expected<AXValue, AXError> AtspiTree::readStates(const ElementRead& e, std::string_view name) {
    const ObjectRef& o = e.o;
    if (name == "AXEnabled") return readState(o, State::sensitive);
    if (name == "AXFocused") return readState(o, State::focused);
    if (name == "AXSelected") return readState(o, State::selected);
    if (!e.isWindow) return unsupported();
    if (name == "AXMinimized") return readState(o, State::iconified);
    // AXMain: a background application's main window is the one it had last.
    if (hasState(o, State::active)) return AXValue(true);
    const auto pid = pidOf(o);
    auto app = pid ? applicationOf(*pid) : std::nullopt;
    const auto last = pid ? lastActiveWindowOf(*pid) : std::nullopt;
    if (!app || !last) return AXValue(false);
    const auto windows = windowsOf(*app);
    const auto active = haveState(windows, State::active);
    const bool anyActive = std::ranges::find(active, true) != active.end();
    return AXValue(!anyActive && object(*last) == o);
}

// Children, parent and a list's rows; a menu opener's child is its menu.
std::expected<AXValue, AXError> AtspiTree::readHierarchy(const ElementRead& e, std::string_view name) {
    const ObjectRef& o = e.o;
    if (name == "AXRows") {
        if (!isListRole(e.role)) return unsupported();
        return readRows(o, e.role);
    }
    if (name == "AXParent") {
        if (e.role == Role::application) return none();
        auto answer = bus().call(BusCall::property(o, AtspiBus::accessible, "Parent"));
        if (!answer) return std::unexpected(answer.error());
        Reply pair = answer->first();
        const ObjectRef parent = objectRef(pair.get());
        if (parent.isNull()) return none();
        if (opensMenu(parent)) return AXValue(menuHandle(parent));
        return AXValue(handle(parent));
    }
    if (opensMenuAt(e.place, e.role)) return AXValue(std::vector<AXElement>{menuHandle(o)});
    auto children = childrenOf(o);
    if (!children) return std::unexpected(children.error());
    return AXValue(handles(*children));
}

// An application's windows, its focused or main window and that window's menu bar.
std::expected<AXValue, AXError> AtspiTree::readApplication(const ElementRead& e, std::string_view name) {
    const ObjectRef& o = e.o;
    if (e.role != Role::application) return unsupported();
    if (name == "AXWindows") return AXValue(handles(windowsOf(o)));
    auto active = activeWindowOf(o);
    // In the background: the window it had last, while it still has it.
    if (!active)
        if (const auto pid = pidOf(o))
            if (const auto last = lastActiveWindowOf(*pid))
                if (const auto window = object(*last)) {
                    const auto windows = windowsOf(o);
                    if (std::ranges::find(windows, *window) != windows.end()) active = window;
                }
    if (!active) return none();
    if (name != "AXMenuBar") return AXValue(handle(*active));
    auto menuBar = descendantWithRole(*active, Role::menuBar);
    if (!menuBar) return none();
    return AXValue(handle(*menuBar));
}

std::expected<AXValue, AXError> AtspiTree::readRows(const ObjectRef& list, Role) {
    auto children = childrenOf(list);
    if (!children) return std::unexpected(children.error());
    const auto roles = rolesOf(*children);
    std::vector<ObjectRef> rows;
    for (std::size_t i = 0; i < children->size(); ++i)
        if (roles[i] && isRowRole(*roles[i])) rows.push_back((*children)[i]);
    if (!rows.empty()) return AXValue(handles(rows));
    // Without row objects (a tree view publishes its cells directly) the rows are the cells grouped by the
    // table's row index, each row standing as its first cell; column headers are no row.
    if (implements(list, tableInterface)) {
        std::vector<BusCall> calls;
        std::vector<std::size_t> cells;
        for (std::size_t i = 0; i < children->size(); ++i) {
            if (roles[i] && isHeaderRole(*roles[i])) continue;
            calls.push_back({list, AtspiBus::table, "GetRowAtIndex", g_variant_new("(i)", gint32(i)), "(i)"});
            cells.push_back(i);
        }
        const auto answers = bus().callAll(calls);
        std::vector<ObjectRef> firstCells;
        std::optional<gint32> lastRow;
        for (std::size_t n = 0; n < cells.size(); ++n) {
            if (!answers[n]) continue;
            gint32 row = -1;
            g_variant_get(answers[n]->get(), "(i)", &row);
            if (row < 0 || row == lastRow) continue;
            lastRow = row;
            firstCells.push_back((*children)[cells[n]]);
        }
        if (!firstCells.empty()) return AXValue(handles(firstCells));
    }
    std::vector<ObjectRef> cells;
    for (std::size_t i = 0; i < children->size(); ++i)
        if (!roles[i] || !isHeaderRole(*roles[i])) cells.push_back((*children)[i]);
    return AXValue(handles(cells));
}

namespace {

// A call whose answer is the toolkit's yes or no.
std::expected<void, AXError> succeeded(const Answer& answer) {
    if (!answer) return std::unexpected(answer.error());
    gboolean ok = FALSE;
    g_variant_get(answer->get(), "(b)", &ok);
    if (!ok) return std::unexpected(AXError::cannotComplete);
    return {};
}

} // namespace

std::expected<void, AXError> AtspiTree::setAttribute(const AXElement& element, std::string_view name, const AXValue& value) {
    if (name == "AXPosition" || name == "AXSize") {
        const Point* position = std::get_if<Point>(&value);
        const Size* size = std::get_if<Size>(&value);
        if ((name == "AXPosition" && !position) || (name == "AXSize" && !size)) return std::unexpected(AXError::illegalArgument);
        auto current = attribute(element, "AXFrame");
        auto role = attribute(element, "AXRole");
        if (!role || std::get<std::string>(*role) != "AXWindow") return std::unexpected(AXError::attributeUnsupported);
        if (!current) return std::unexpected(current.error());
        const ::Window target = clientWindowFor(element);
        auto client = target ? x11::readClientWindow(connection_, target) : std::nullopt;
        if (!client) return std::unexpected(AXError::cannotComplete);
        const Rect frame = std::get<Rect>(*current);
        // Moves the client area by as much as the element should move; the window manager places its frame's
        // top-left corner (north-west gravity).
        auto extents = connection_.longs(target, connection_.atom("_NET_FRAME_EXTENTS")).value_or(std::vector<unsigned long>{});
        const long left = extents.size() == 4 ? long(extents[0]) : 0, top = extents.size() == 4 ? long(extents[2]) : 0;
        long flags = 1 /* north-west */ | (2 << 12) /* from a pager */;
        long x = 0, y = 0, w = 0, h = 0;
        if (position) {
            flags |= (1 << 8) | (1 << 9);
            const Point root = connection_.toRoot({client->frame.origin.x + position->x - frame.origin.x,
                                                   client->frame.origin.y + position->y - frame.origin.y});
            x = std::lround(root.x) - left;
            y = std::lround(root.y) - top;
        } else {
            flags |= (1 << 10) | (1 << 11);
            w = std::lround(client->frame.size.width + size->width - frame.size.width);
            h = std::lround(client->frame.size.height + size->height - frame.size.height);
            if (w < 1 || h < 1) return std::unexpected(AXError::illegalArgument);
        }
        x11::sendWindowManagerMessage(connection_, target, "_NET_MOVERESIZE_WINDOW", {flags, x, y, w, h});
        return {};
    }
    auto o = object(element);
    if (!o || element.identity() == systemWideId) return std::unexpected(AXError::invalidUIElement);
    if (name == "AXFocused") {
        const bool* focus = std::get_if<bool>(&value);
        if (!focus) return std::unexpected(AXError::illegalArgument);
        if (!*focus || !implements(*o, componentInterface)) return std::unexpected(AXError::attributeUnsupported);
        return succeeded(bus().call({*o, AtspiBus::component, "GrabFocus", nullptr, "(b)"}));
    }
    if (name == "AXValue") {
        const std::string* contents = std::get_if<std::string>(&value);
        if (!contents) return std::unexpected(AXError::illegalArgument);
        if (!implements(*o, editableTextInterface)) return std::unexpected(AXError::attributeUnsupported);
        return succeeded(bus().call({*o, AtspiBus::editableText, "SetTextContents", g_variant_new("(s)", contents->c_str()), "(b)"}));
    }
    return std::unexpected(AXError::attributeUnsupported);
}

namespace {
// Each action of the Parts and the toolkit action names that do it.
struct ActionAlias {
    std::string_view axName;
    std::vector<std::string_view> names;
};
const std::vector<ActionAlias>& actionAliases() {
    static const std::vector<ActionAlias> aliases{
        {"AXPress", {"click", "press", "activate", "jump"}},
        {"AXShowMenu", {"show menu", "showmenu", "popup"}},
    };
    return aliases;
}
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The toolkit's action names of an object, lowered, in index order.
std::expected<std::vector<std::string>, AXError> toolkitActions(const AtspiBus& bus, const ObjectRef& o) {
    auto answer = bus.call({o, AtspiBus::action, "GetActions", nullptr, "(a(sss))"});
    if (!answer) return std::unexpected(answer.error());
    Reply actions = answer->first();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < g_variant_n_children(actions.get()); ++i) {
        const gchar* actionName = nullptr;
        g_variant_get_child(actions.get(), i, "(&s&s&s)", &actionName, nullptr, nullptr);
        names.push_back(lowered(actionName ? actionName : ""));
    }
    return names;
}
} // namespace

std::expected<std::vector<std::string>, AXError> AtspiTree::actionNames(const AXElement& element) {
    auto o = object(element);
    if (!o || element.identity() == systemWideId) return std::unexpected(AXError::invalidUIElement);
    auto role = roleOf(*o);
    if (!role) return std::unexpected(role.error());
    auto interfaces = interfacesOf(*o);
    if (!interfaces) return std::unexpected(interfaces.error());
    std::vector<std::string> names;
    if (*interfaces & actionInterface)
        if (auto toolkit = toolkitActions(bus(), *o))
            for (const auto& actionName : *toolkit)
                for (const auto& alias : actionAliases())
                    if (std::find(alias.names.begin(), alias.names.end(), actionName) != alias.names.end() &&
                        std::find(names.begin(), names.end(), alias.axName) == names.end())
                        names.emplace_back(alias.axName);
    if (*interfaces & componentInterface) names.emplace_back("AXScrollToVisible");
    if (isTopLevelWindow(*o, *role)) names.emplace_back("AXRaise");
    return names;
}

std::expected<void, AXError> AtspiTree::performAction(const AXElement& element, std::string_view action) {
    if (action == "AXRaise") {
        auto role = attribute(element, "AXRole");
        if (!role) return std::unexpected(role.error());
        if (std::get<std::string>(*role) != "AXWindow") return std::unexpected(AXError::actionUnsupported);
        const ::Window target = clientWindowFor(element);
        if (!target) return std::unexpected(AXError::cannotComplete);
        x11::sendWindowManagerMessage(connection_, target, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
        return {};
    }
    auto o = object(element);
    if (!o || element.identity() == systemWideId) return std::unexpected(AXError::invalidUIElement);
    if (action == "AXScrollToVisible") {
        if (!implements(*o, componentInterface)) return std::unexpected(AXError::actionUnsupported);
        return succeeded(bus().call({*o, AtspiBus::component, "ScrollTo", g_variant_new("(u)", scrollAnywhere), "(b)"}));
    }
    auto alias = std::find_if(actionAliases().begin(), actionAliases().end(), [&](const auto& a) { return a.axName == action; });
    if (alias == actionAliases().end() || !implements(*o, actionInterface)) return std::unexpected(AXError::actionUnsupported);
    auto toolkit = toolkitActions(bus(), *o);
    if (!toolkit) return std::unexpected(toolkit.error());
    for (std::size_t i = 0; i < toolkit->size(); ++i) {
        if (std::find(alias->names.begin(), alias->names.end(), (*toolkit)[i]) == alias->names.end()) continue;
        return succeeded(bus().call({*o, AtspiBus::action, "DoAction", g_variant_new("(i)", gint32(i)), "(b)"}));
    }
    return std::unexpected(AXError::actionUnsupported);
}

std::optional<ObjectRef> AtspiTree::rowAt(const ObjectRef& list, Point point) {
    auto count = bus().call(BusCall::property(list, AtspiBus::accessible, "ChildCount"));
    if (!count) return std::nullopt;
    Reply n = count->first();
    if (!n.get() || !g_variant_is_of_type(n.get(), G_VARIANT_TYPE_INT32)) return std::nullopt;
    const gint32 total = g_variant_get_int32(n.get());
    if (total <= bisectedListLength) return std::nullopt;
    // Children lie in reading order, rows top to bottom and cells of a row left to right: a child lies before
    // the point when it ends above it, or beside it on its left. The search narrows the range like a bisection,
    // but probes where rows of the last probe's height would put the point: the toolkit gives rows far outside a
    // scrolled pane no extents, and the rows near the point are on the screen. Each probe asks for one child, as
    // the whole list of a long one costs the application more than the probes together.
    gint32 low = 0, high = total, probe = total / 2;
    for (int step = 0; step < 2 * maximumPointDescent && low < high; ++step) {
        if (probe < low || probe >= high) probe = low + (high - low) / 2;
        auto answer = bus().call({list, AtspiBus::accessible, "GetChildAtIndex", g_variant_new("(i)", probe), "((so))"});
        if (!answer) return std::nullopt;
        Reply pair = answer->first();
        ObjectRef child = objectRef(pair.get());
        if (child.isNull()) return std::nullopt;
        auto frame = frameOf(child);
        if (!frame || !*frame) return std::nullopt; // off the screen or unreadable: the order tells nothing
        const Rect& f = **frame;
        if (f.contains(point)) return child;
        const bool before = f.maxY() <= point.y || (f.minY() <= point.y && f.maxX() <= point.x);
        if (before) low = probe + 1;
        else high = probe;
        probe = f.size.height >= 1 ? probe + gint32(std::floor((point.y - f.minY()) / f.size.height)) : -1;
        // A row beside the point on its left: the next child is the next probe.
        if (before && probe < low) probe = low;
    }
    return std::nullopt;
}

std::optional<ObjectRef> AtspiTree::childThroughPlacelessChild(const ObjectRef& object, Point point) {
    auto children = childrenOf(object);
    if (!children) return std::nullopt;
    const auto frames = framesOf(*children);
    for (std::size_t i = 0; i < children->size(); ++i) {
        if (frames[i]) continue;
        auto grandchildren = childrenOf((*children)[i]);
        if (!grandchildren) continue;
        const auto inner = framesOf(*grandchildren);
        for (std::size_t j = 0; j < grandchildren->size(); ++j)
            if (inner[j] && inner[j]->contains(point)) return (*grandchildren)[j];
    }
    return std::nullopt;
}

std::optional<ObjectRef> AtspiTree::childAtPoint(const ObjectRef& object, Point point) {
    // What the user clicks: a control is not looked into (its label shares its place).
    if (auto role = roleOf(object); role && (*role == Role::pushButton || *role == Role::toggleButton ||
                                             *role == Role::checkBox || *role == Role::radioButton ||
                                             *role == Role::menuItem || *role == Role::pageTab ||
                                             *role == Role::link || *role == Role::comboBox))
        return std::nullopt;
    auto children = childrenOf(object);
    if (!children) return std::nullopt;
    const auto frames = framesOf(*children);
    // The last child drawn there is on top; one that covers nothing is not shown.
    for (std::size_t i = children->size(); i-- > 0;)
        if (frames[i] && frames[i]->size.width > 0 && frames[i]->size.height > 0 && frames[i]->contains(point))
            return (*children)[i];
    return std::nullopt;
}

std::expected<AXElement, AXError> AtspiTree::elementAtPosition(const AXElement& root, Point point) {
    // A pop-up menu lies above every window the window manager lists, and the toolkit leaves it out of the
    // application's windows: what it shows is found through the application's open menus.
    const auto popupOwner = x11::popupOwnerAt(connection_, point);
    std::optional<platform::Pid> owner;
    if (root.identity() == systemWideId) {
        owner = popupOwner;
        // Otherwise the topmost client window at the point decides the application.
        auto stacking = owner ? std::vector<x11::ClientWindow>{} : x11::clientWindows(connection_, true);
        for (auto it = stacking.rbegin(); it != stacking.rend() && !owner; ++it)
            if (!it->hidden && it->frame.contains(point)) owner = it->pid;
        if (!owner || *owner == 0) return std::unexpected(AXError::noValue);
    }
    std::optional<ObjectRef> start = owner ? applicationOf(*owner) : object(root);
    if (!start) return std::unexpected(owner ? AXError::noValue : AXError::invalidUIElement);
    auto role = roleOf(*start);
    if (!role) return std::unexpected(role.error());
    if (*role == Role::application && popupOwner) {
        if (pidOf(*start) == *popupOwner)
            if (auto shown = openMenuElementAt(*start, point)) return *shown;
    }
    ObjectRef current = *start;
    if (*role == Role::application) {
        const auto windows = windowsOf(*start);
        const auto frames = framesOf(windows);
        const auto active = haveState(windows, State::active);
        std::optional<ObjectRef> window;
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (frames[i] && frames[i]->contains(point) && (!window || active[i])) window = windows[i];
        // A busy application's windows that cannot be read are not an application that publishes nothing there.
        if (!window) {
            const bool unread = std::ranges::any_of(frames, [](const auto& f) { return !f; }) || (windows.empty() && !childrenOf(*start));
            return std::unexpected(unread ? AXError::cannotComplete : AXError::noValue);
        }
        current = *window;
    }
    // GTK 4 answers a point with the window itself: its elements are found by their children's extents.
    const bool byExtents = givesWindowExtents(current);
    for (int depth = 0; depth < maximumPointDescent; ++depth) {
        auto currentRole = roleOf(current);
        if (currentRole && isListRole(*currentRole))
            if (auto row = rowAt(current, point)) {
                current = *row;
                continue;
            }
        if (byExtents) {
            auto inside = childAtPoint(current, point);
            if (!inside) break;
            current = std::move(*inside);
            continue;
        }
        const Point rootPoint = toRoot(point);
        auto answer = bus().call({current, AtspiBus::component, "GetAccessibleAtPoint",
                                  g_variant_new("(iiu)", gint32(std::floor(rootPoint.x)), gint32(std::floor(rootPoint.y)), screenCoordinates),
                                  "((so))"});
        if (!answer) break;
        Reply pair = answer->first();
        ObjectRef child = objectRef(pair.get());
        if (child.isNull() || child == current) {
            // GTK answers a scrolled pane's point with the pane itself: the viewport between it and what it
            // scrolls has no place of its own. The child that holds the point is looked for below it.
            auto inside = childThroughPlacelessChild(current, point);
            if (!inside) break;
            child = std::move(*inside);
        }
        current = std::move(child);
    }
    return handle(current);
}

std::expected<platform::ObserverId, AXError> AtspiTree::createObserver(platform::Pid pid, platform::AXObserverCallback callback) {
    if (!callback) return std::unexpected(AXError::illegalArgument);
    const platform::ObserverId id = nextObserver_++;
    observers_.emplace(id, Observer{pid, std::move(callback), {}});
    return id;
}

std::expected<void, AXError> AtspiTree::addNotification(platform::ObserverId observer, const AXElement& element, std::string_view name) {
    auto found = observers_.find(observer);
    if (found == observers_.end()) return std::unexpected(AXError::invalidUIElementObserver);
    static const std::unordered_set<std::string_view> supported{"AXApplicationActivated", "AXMainWindowChanged",
                                                                "AXFocusedWindowChanged", "AXWindowMoved"};
    if (!supported.contains(name)) return std::unexpected(AXError::notificationUnsupported);
    auto pid = this->pid(element);
    if (!pid) return std::unexpected(pid.error());
    if (!found->second.registrations.emplace(element.identity(), std::string(name)).second)
        return std::unexpected(AXError::notificationAlreadyRegistered);
    if (name == "AXWindowMoved") watchWindowsOf(*pid);
    return {};
}

void AtspiTree::removeObserver(platform::ObserverId observer) { observers_.erase(observer); }

void AtspiTree::watchWindowsOf(platform::Pid pid) {
    for (const auto& client : x11::clientWindows(connection_, false)) {
        if (client.pid != pid || watchedWindows_.contains(client.id)) continue;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(connection_.display(), client.id, &attributes)) continue;
        // Adds to what this connection already selects on the window.
        XSelectInput(connection_.display(), client.id, attributes.your_event_mask | StructureNotifyMask);
        watchedWindows_.emplace(client.id, pid);
    }
    XFlush(connection_.display());
}

::Window AtspiTree::clientWindowFor(const AXElement& window) {
    auto pid = this->pid(window);
    auto frame = attribute(window, "AXFrame");
    if (!pid) return 0;
    ::Window best = 0;
    double bestDistance = INFINITY;
    for (const auto& client : x11::clientWindows(connection_, false)) {
        if (client.pid != *pid || client.hidden) continue;
        // The toolkit's frame and the client area differ by the decorations at most; the nearest one is it.
        double distance = 0;
        if (frame) {
            const Rect& f = std::get<Rect>(*frame);
            distance = std::abs(f.origin.x - client.frame.origin.x) + std::abs(f.origin.y - client.frame.origin.y) +
                       std::abs(f.size.width - client.frame.size.width) + std::abs(f.size.height - client.frame.size.height);
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = client.id;
        }
    }
    return best;
}

std::expected<std::optional<ObjectRef>, AXError> AtspiTree::focusedIn(const ObjectRef& window) {
    // Breadth first through what is shown, each level's reads sent at once. (The toolkits' Collection search is
    // no help: GTK 3's bridge compares the protocol's state numbers with its own, which differ.)
    std::vector<ObjectRef> level{window};
    std::size_t seen = 0;
    while (!level.empty() && seen < focusSearchLimit) {
        seen += level.size();
        std::vector<BusCall> calls;
        for (const auto& o : level) calls.push_back({o, AtspiBus::accessible, "GetState", nullptr, "(au)"});
        const auto states = bus().callAll(calls);
        std::vector<ObjectRef> parents;
        for (std::size_t i = 0; i < level.size(); ++i) {
            if (!states[i]) return std::unexpected(states[i].error());
            const auto words = stateWords(*states[i]);
            if (has(words, State::focused)) return level[i];
            if (has(words, State::showing) || i == 0) parents.push_back(level[i]);
        }
        level = childrenOfEach(parents);
    }
    return std::nullopt;
}

AtspiTree::SecureFocus AtspiTree::secureFocusOfRole(const std::expected<Role, AXError>& role) {
    // An element that went away has no secret to keep.
    if (!role) return role.error() == AXError::invalidUIElement ? SecureFocus::plain : SecureFocus::unsure;
    return *role == Role::passwordText ? SecureFocus::password : SecureFocus::plain;
}

void AtspiTree::setSecureUnlessChanged(SecureFocus focus, unsigned focusChangesBefore, std::optional<ObjectRef> focused,
                                       std::optional<Point> press) {
    std::lock_guard lock(secureMutex_);
    if (focusChanges_.load() != focusChangesBefore) return;
    secureFocus_ = focus;
    if (focused) focusedElement_ = std::move(focused);
    unsurePress_ = focus == SecureFocus::unsure ? press : std::nullopt;
}

bool AtspiTree::isSecureTextFocused() {
    if (secureFocus_ == SecureFocus::unsure) rereadUnsureFocus();
    return secureFocus_ != SecureFocus::plain;
}

// Keys typed while the answer is unsure are left out; reading again as they come lets a field that answers
// late, a busy application's, have its keys recorded from the moment it does.
void AtspiTree::rereadUnsureFocus() {
    const auto now = std::chrono::steady_clock::now();
    if (unsureRereadAt_ && now - *unsureRereadAt_ < unsureRereadInterval) return;
    unsureRereadAt_ = now;
    std::optional<ObjectRef> focused;
    std::optional<Point> press;
    const unsigned before = [&] {
        std::lock_guard lock(secureMutex_);
        focused = focusedElement_;
        press = unsurePress_;
        return focusChanges_.load();
    }();
    if (press)
        if (auto atPress = secureFocusAtPress(*press)) return setSecureUnlessChanged(*atPress, before, std::nullopt, press);
    if (focused) return setSecureUnlessChanged(secureFocusOfRole(roleOf(*focused)), before);
    readFocusedElement();
}

void AtspiTree::readSecureFocusIn(const ObjectRef& window, unsigned focusChangesBefore) {
    auto focused = focusedIn(window);
    if (!focused)
        return setSecureUnlessChanged(focused.error() == AXError::invalidUIElement ? SecureFocus::plain : SecureFocus::unsure,
                                      focusChangesBefore);
    if (!*focused) return setSecureUnlessChanged(SecureFocus::plain, focusChangesBefore);
    setSecureUnlessChanged(secureFocusOfRole(roleOf(**focused)), focusChangesBefore, **focused);
}

void AtspiTree::readFocusedElement() {
    const unsigned before = focusChanges_.load();
    const ::Window active = x11::activeWindow(connection_);
    const auto pid = active ? x11::windowPid(connection_, active) : std::nullopt;
    // Nothing focused, or an application that publishes nothing: there is nothing to tell.
    if (!pid || *pid == getpid()) return setSecureUnlessChanged(SecureFocus::plain, before);
    auto app = applicationOf(*pid);
    if (!app) return setSecureUnlessChanged(SecureFocus::plain, before);
    // No window of it active as the toolkit tells it: its focus changes will say where the keys go.
    auto window = activeWindowOf(*app);
    if (!window) return setSecureUnlessChanged(SecureFocus::plain, before);
    readSecureFocusIn(*window, before);
}

std::optional<AtspiTree::SecureFocus> AtspiTree::secureFocusAtPress(Point point) {
    auto element = elementAtPosition(systemWide(), point);
    if (!element) {
        // Nothing there publishes anything (noValue): the focus keeps what it was. A read that failed may have
        // missed a password field.
        if (element.error() == AXError::noValue) return std::nullopt;
        return SecureFocus::unsure;
    }
    auto target = object(*element);
    if (!target) return std::nullopt;
    auto role = roleOf(*target);
    if (!role || *role == Role::passwordText) return secureFocusOfRole(role);
    if (*role != Role::entry && *role != Role::text) return std::nullopt;
    // A field that takes the focus takes it with the press; a button or a label leaves it where it was.
    auto states = statesOf(*target);
    if (!states) return SecureFocus::unsure;
    if (has(*states, State::focusable) && has(*states, State::sensitive)) return SecureFocus::plain;
    return std::nullopt;
}

bool AtspiTree::isSecureTextAfterPress(Point point) {
    const unsigned before = focusChanges_.load();
    // A press on a password field counts whatever focus change was heard while it was read: a race never lets a
    // secret through. A plain answer still yields to a newer focus change.
    if (auto atPress = secureFocusAtPress(point))
        setSecureUnlessChanged(*atPress, *atPress == SecureFocus::password ? focusChanges_.load() : before, std::nullopt, point);
    return secureFocus_ != SecureFocus::plain;
}

void AtspiTree::onEvent(const ObjectRef& source, const std::string& type, int detail) {
    if (type == "object:state-changed:focused") {
        // Only a field taking the focus says where it went: the one losing it, heard first, must not void what a
        // press read of the field it touched.
        // Secure input is asked on every key event: it is kept from the focus changes. A focused element whose
        // role cannot be read (a busy application, a read timing out) counts as a password field until it is
        // known: losing a few typed keys from a recording is better than recording a secret.
        if (detail == 1) {
            const unsigned before = [&] {
                std::lock_guard lock(secureMutex_);
                secureFocus_ = SecureFocus::unsure;
                focusedElement_ = source;
                unsurePress_.reset();
                return ++focusChanges_;
            }();
            auto role = roleOf(source);
            for (int attempt = 1; !role && role.error() != AXError::invalidUIElement && attempt < 2; ++attempt)
                role = roleOf(source);
            setSecureUnlessChanged(secureFocusOfRole(role), before);
        } else if (auto role = roleOf(source); role && *role == Role::passwordText) {
            std::lock_guard lock(secureMutex_);
            if (!focusedElement_ || *focusedElement_ == source) secureFocus_ = SecureFocus::plain;
        }
        return;
    }
    std::vector<std::string> names;
    if (type == "window:activate") names = {"AXApplicationActivated", "AXMainWindowChanged"};
    else if (type == "object:state-changed:active" && detail == 1) names = {"AXFocusedWindowChanged"};
    if (names.empty()) return;
    const auto pid = pidOf(source);
    if (!pid) return;
    const AXElement element = handle(source);
    if (type == "window:activate") {
        std::lock_guard lock(lastActiveMutex_);
        lastActiveWindows_.insert_or_assign(*pid, element);
    }
    mainQueue_.post([this, alive = std::weak_ptr<bool>(alive_), pid = *pid, element, names] {
        if (alive.expired()) return;
        const bool sameApplication = pid == lastActivatedPid_;
        // A keyboard grab (a hotkey's, the double Escape's) takes the focus from the active window and gives it
        // back: the same window of the same application activated again changes neither.
        if (names.front() == "AXApplicationActivated" && sameApplication && element == lastActivatedWindow_) return;
        for (const auto& name : names) {
            // Another window of the application that is active already changes its main window only.
            if (name == "AXApplicationActivated" && sameApplication) continue;
            deliver(pid, element, name);
        }
        if (names.front() == "AXApplicationActivated") {
            lastActivatedPid_ = pid;
            lastActivatedWindow_ = element;
        }
    });
}

std::optional<AXElement> AtspiTree::lastActiveWindowOf(platform::Pid pid) {
    std::lock_guard lock(lastActiveMutex_);
    const auto last = lastActiveWindows_.find(pid);
    if (last == lastActiveWindows_.end()) return std::nullopt;
    return last->second;
}

void AtspiTree::deliver(platform::Pid pid, const AXElement& source, const std::string& notification) {
    const AXElement app = application(pid);
    // Callbacks may remove observers, so the matching ones are collected first.
    std::vector<std::pair<platform::ObserverId, AXElement>> due;
    for (const auto& [id, observer] : observers_) {
        if (observer.pid != pid) continue;
        for (const auto& [elementId, name] : observer.registrations)
            if (name == notification && (elementId == app.identity() || elementId == source.identity())) {
                due.emplace_back(id, notification == "AXApplicationActivated" ? app : source);
                break;
            }
    }
    for (const auto& [id, element] : due)
        if (auto observer = observers_.find(id); observer != observers_.end()) {
            auto callback = observer->second.callback;
            callback(element, notification);
        }
}

} // namespace quillory::atspi
