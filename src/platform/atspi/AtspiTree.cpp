#include "platform/atspi/AtspiTree.h"

#include "core/Text.h"
#include "platform/atspi/AtspiRoles.h"
#include "platform/x11/ClientWindows.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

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
constexpr std::size_t menuBarSearchLimit = 200;

// A GError out-parameter that maps what went wrong onto the tree's errors.
struct CallError {
    GError* error = nullptr;
    ~CallError() {
        if (error) g_error_free(error);
    }
    GError** operator&() { return &error; }
    explicit operator bool() const { return error != nullptr; }
    AXError kind() const {
        const std::string_view message = error && error->message ? error->message : "";
        if (message.find("NoReply") != message.npos || message.find("imeout") != message.npos) return AXError::cannotComplete;
        if (message.find("UnknownMethod") != message.npos || message.find("No such interface") != message.npos)
            return AXError::attributeUnsupported;
        return AXError::invalidUIElement;
    }
};

template <class T>
struct Owned {
    T* p;
    explicit Owned(T* pointer) : p(pointer) {}
    ~Owned() {
        if (p) g_object_unref(p);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

std::string takeText(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    if (!text::isValidUtf8(out)) out = text::repairUtf8(out);
    return out;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    if (!states) return false;
    const bool has = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return has;
}


// Whether the object has the interface; the library's getters hand out a reference to the object itself.
template <class Interface>
bool implements(Interface* (*get)(AtspiAccessible*), AtspiAccessible* object) {
    Interface* iface = get(object);
    if (!iface) return false;
    g_object_unref(iface);
    return true;
}
bool implementsComponent(AtspiAccessible* o) { return implements(atspi_accessible_get_component_iface, o); }
bool implementsValue(AtspiAccessible* o) { return implements(atspi_accessible_get_value_iface, o); }
bool implementsText(AtspiAccessible* o) { return implements(atspi_accessible_get_text_iface, o); }
bool implementsEditableText(AtspiAccessible* o) { return implements(atspi_accessible_get_editable_text_iface, o); }
bool implementsAction(AtspiAccessible* o) { return implements(atspi_accessible_get_action_iface, o); }

bool isWindowRole(AtspiRole role) { return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_DIALOG || role == ATSPI_ROLE_WINDOW; }
bool isMenuFamily(AtspiRole role) {
    return role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_MENU_ITEM || role == ATSPI_ROLE_CHECK_MENU_ITEM ||
           role == ATSPI_ROLE_RADIO_MENU_ITEM || role == ATSPI_ROLE_TEAROFF_MENU_ITEM;
}
bool isRowRole(AtspiRole role) {
    return role == ATSPI_ROLE_LIST_ITEM || role == ATSPI_ROLE_TABLE_ROW || role == ATSPI_ROLE_TREE_ITEM;
}
bool isListRole(AtspiRole role) {
    return role == ATSPI_ROLE_LIST || role == ATSPI_ROLE_LIST_BOX || role == ATSPI_ROLE_TREE || role == ATSPI_ROLE_TREE_TABLE ||
           role == ATSPI_ROLE_TABLE;
}
bool isRangeRole(AtspiRole role) {
    return role == ATSPI_ROLE_SLIDER || role == ATSPI_ROLE_PROGRESS_BAR || role == ATSPI_ROLE_SPIN_BUTTON ||
           role == ATSPI_ROLE_SCROLL_BAR || role == ATSPI_ROLE_LEVEL_BAR;
}

// The library answers calls to an application that left the bus with placeholders rather than errors; the bus
// itself still knows.
bool isGone(AtspiAccessible* object) {
    const AtspiApplication* app = object->parent.app;
    if (!app || !app->bus_name) return true;
    DBusError error;
    dbus_error_init(&error);
    const bool owned = dbus_bus_name_has_owner(atspi_get_a11y_bus(), app->bus_name, &error);
    dbus_error_free(&error);
    return !owned;
}

// The role of `object`; ATSPI_ROLE_INVALID for an object that is gone.
std::expected<AtspiRole, AXError> roleOf(AtspiAccessible* object) {
    CallError error;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    if (error) return std::unexpected(error.kind());
    if (role == ATSPI_ROLE_INVALID) return std::unexpected(AXError::invalidUIElement);
    return role;
}

std::expected<std::vector<AtspiAccessible*>, AXError> childrenOf(AtspiAccessible* object) {
    CallError error;
    const gint count = atspi_accessible_get_child_count(object, &error);
    if (error) return std::unexpected(error.kind());
    std::vector<AtspiAccessible*> children;
    children.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (gint i = 0; i < count; ++i) {
        CallError childError;
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, &childError);
        // Fewer children than counted: the tree changed under the walk, which ends here.
        if (!child) break;
        children.push_back(child);
    }
    return children;
}

std::string nameOf(AtspiAccessible* object) {
    CallError error;
    return takeText(atspi_accessible_get_name(object, &error));
}

std::optional<std::string> labelledByName(AtspiAccessible* object) {
    CallError error;
    GArray* relations = atspi_accessible_get_relation_set(object, &error);
    if (!relations) return std::nullopt;
    std::optional<std::string> name;
    for (guint i = 0; i < relations->len; ++i) {
        AtspiRelation* relation = g_array_index(relations, AtspiRelation*, i);
        if (!name && atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY &&
            atspi_relation_get_n_targets(relation) > 0) {
            Owned<AtspiAccessible> target(atspi_relation_get_target(relation, 0));
            if (target.p) name = nameOf(target.p);
        }
        g_object_unref(relation);
    }
    g_array_free(relations, TRUE);
    return name;
}

std::optional<std::string> objectAttribute(AtspiAccessible* object, const char* key) {
    CallError error;
    GHashTable* attributes = atspi_accessible_get_attributes(object, &error);
    if (!attributes) return std::nullopt;
    std::optional<std::string> value;
    if (auto* found = static_cast<const char*>(g_hash_table_lookup(attributes, key))) value = found;
    g_hash_table_unref(attributes);
    return value;
}

std::optional<AtspiRole> parentRoleOf(AtspiAccessible* object) {
    CallError error;
    AtspiAccessible* parent = atspi_accessible_get_parent(object, &error);
    if (!parent) return std::nullopt;
    auto role = roleOf(parent);
    g_object_unref(parent);
    return role ? std::optional(*role) : std::nullopt;
}

// Where a menu object sits. The toolkit gives an item that opens a submenu the role menu and the submenu's items
// as its children; a menu with no item above it is a pop-up of its own.
enum class MenuPlace { none, barItem, opener, item, menu };
MenuPlace menuPlace(AtspiAccessible* object, AtspiRole role) {
    if (!isMenuFamily(role)) return MenuPlace::none;
    // Kept on the object for as long as it lives: every read of a menu object asks for its place, and reading
    // the parent can be a call into the application.
    static const GQuark placeKey = g_quark_from_static_string("quillory-menu-place");
    if (gpointer known = g_object_get_qdata(G_OBJECT(object), placeKey))
        return static_cast<MenuPlace>(GPOINTER_TO_INT(known) - 1);
    const auto parent = parentRoleOf(object);
    MenuPlace place = MenuPlace::item;
    if (parent == ATSPI_ROLE_MENU_BAR) place = MenuPlace::barItem;
    else if (role == ATSPI_ROLE_MENU) place = parent && isMenuFamily(*parent) ? MenuPlace::opener : MenuPlace::menu;
    if (parent) g_object_set_qdata(G_OBJECT(object), placeKey, GINT_TO_POINTER(static_cast<int>(place) + 1));
    return place;
}
bool opensMenu(MenuPlace place, AtspiRole role) {
    return place == MenuPlace::opener || (place == MenuPlace::barItem && role == ATSPI_ROLE_MENU);
}
// The place of an object with the role menu; none for any other role.
MenuPlace menuObjectPlace(AtspiAccessible* object) {
    auto role = roleOf(object);
    return role && *role == ATSPI_ROLE_MENU ? menuPlace(object, *role) : MenuPlace::none;
}
bool opensMenu(AtspiAccessible* object) {
    return opensMenu(menuObjectPlace(object), ATSPI_ROLE_MENU);
}

Rect united(const Rect& a, const Rect& b) {
    const double minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
    return {{minX, minY}, {std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY}};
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
    return tree;
}

AtspiTree::AtspiTree(x11::X11Connection& connection, RunLoop& mainQueue, std::unique_ptr<AtspiThread> thread,
                     std::unique_ptr<x11::X11Connection> windowReader)
    : connection_(connection), mainQueue_(mainQueue), thread_(std::move(thread)), windowReader_(std::move(windowReader)),
      alive_(std::make_shared<bool>(true)) {
    thread_->run([this] {
        objects_[systemWideId] = atspi_get_desktop(0);
        listener_ = atspi_event_listener_new(
            [](AtspiEvent* event, void* self) {
                static_cast<AtspiTree*>(self)->onEvent(event->source, event->type ? event->type : "", event->detail1);
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            this, nullptr);
        for (const char* type : {"window:activate", "object:state-changed:active", "object:state-changed:focused"})
            atspi_event_listener_register(listener_, type, nullptr);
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
                const ::Window active = x11::activeWindow(connection_);
                if (!active || x11::windowPid(connection_, active).value_or(0) != lastActivatedPid_) lastActivatedPid_ = 0;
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
        auto window = thread_->run([this, pid, frame] {
            AXElement best;
            double bestDistance = INFINITY;
            if (AtspiAccessible* app = applicationOf(pid))
                for (AtspiAccessible* w : windowsOf(app)) {
                    auto f = frameOf(w);
                    const double distance = f ? std::abs(f->size.width - frame.size.width) + std::abs(f->size.height - frame.size.height) : INFINITY;
                    AXElement e = handle(w);
                    if (!best || distance < bestDistance) {
                        bestDistance = distance;
                        best = e;
                    }
                }
            return best;
        });
        if (window) deliver(pid, window, "AXWindowMoved");
    });
    XWindowAttributes root{};
    XGetWindowAttributes(connection_.display(), connection_.root(), &root);
    XSelectInput(connection_.display(), connection_.root(), root.your_event_mask | PropertyChangeMask);
}

AtspiTree::~AtspiTree() {
    *alive_ = false;
    configureHandler_ = {};
    thread_->run([this] {
        if (listener_) {
            for (const char* type : {"window:activate", "object:state-changed:active", "object:state-changed:focused"})
                atspi_event_listener_deregister(listener_, type, nullptr);
            g_object_unref(listener_);
        }
        for (auto& [id, object] : objects_) g_object_unref(object);
        objects_.clear();
    });
}

AtspiAccessible* AtspiTree::object(const AXElement& element) const {
    auto found = objects_.find(element.identity());
    return found == objects_.end() ? nullptr : found->second;
}

AXElement AtspiTree::menuHandle(AtspiAccessible* owner) {
    const AXElement item = handle(static_cast<AtspiAccessible*>(g_object_ref(owner)));
    auto [it, inserted] = menusByOwner_.try_emplace(item.identity(), 0);
    if (inserted) {
        it->second = nextId_++;
        menuOwners_.emplace(it->second, item.identity());
    }
    return AXElement(it->second);
}

AtspiAccessible* AtspiTree::menuOwner(const AXElement& element) const {
    auto found = menuOwners_.find(element.identity());
    return found == menuOwners_.end() ? nullptr : object(AXElement(found->second));
}

std::expected<AXValue, AXError> AtspiTree::readMenu(AtspiAccessible* owner, std::string_view name) {
    if (name == "AXRole") return AXValue(std::string("AXMenu"));
    if (name == "AXRoleDescription") return AXValue(std::string("menu"));
    if (name == "AXParent") return AXValue(handle(static_cast<AtspiAccessible*>(g_object_ref(owner))));
    if (name == "AXEnabled") return AXValue(hasState(owner, ATSPI_STATE_SENSITIVE));
    if (name == "AXFocused" || name == "AXSelected") return AXValue(false);
    if (name == "AXSubrole" || name == "AXTitle" || name == "AXDescription" || name == "AXIdentifier" ||
        name == "AXPlaceholderValue")
        return std::unexpected(AXError::noValue);
    const bool wantsChildren = name == "AXChildren" || name == "AXChildrenInNavigationOrder";
    const bool wantsFrame = name == "AXFrame" || name == "AXPosition" || name == "AXSize";
    if (!wantsChildren && !wantsFrame) return std::unexpected(AXError::attributeUnsupported);
    auto children = childrenOf(owner);
    if (!children) return std::unexpected(children.error());
    if (wantsChildren) {
        std::vector<AXElement> out;
        for (AtspiAccessible* child : *children) out.push_back(handle(child));
        return AXValue(std::move(out));
    }
    // An open menu lies where its items are; a closed one has no place.
    std::optional<Rect> extent;
    for (AtspiAccessible* child : *children) {
        if (auto frame = frameOf(child)) extent = extent ? united(*extent, *frame) : *frame;
        g_object_unref(child);
    }
    if (!extent) return std::unexpected(AXError::noValue);
    if (name == "AXPosition") return AXValue(extent->origin);
    if (name == "AXSize") return AXValue(extent->size);
    return AXValue(*extent);
}

AtspiAccessible* AtspiTree::menuBarIn(AtspiAccessible* window) {
    // Breadth first, bounded: the menu bar sits near the top.
    std::deque<AtspiAccessible*> queue{static_cast<AtspiAccessible*>(g_object_ref(window))};
    std::vector<AtspiAccessible*> seen;
    AtspiAccessible* menuBar = nullptr;
    while (!queue.empty() && seen.size() < menuBarSearchLimit) {
        AtspiAccessible* next = queue.front();
        queue.pop_front();
        seen.push_back(next);
        auto nextRole = roleOf(next);
        if (nextRole && *nextRole == ATSPI_ROLE_MENU_BAR) {
            menuBar = static_cast<AtspiAccessible*>(g_object_ref(next));
            break;
        }
        if (!nextRole || *nextRole == ATSPI_ROLE_MENU || isListRole(*nextRole)) continue;
        if (auto children = childrenOf(next))
            for (AtspiAccessible* child : *children) queue.push_back(child);
    }
    for (AtspiAccessible* object : seen) g_object_unref(object);
    for (AtspiAccessible* object : queue) g_object_unref(object);
    return menuBar;
}

void AtspiTree::findInOpenMenus(AtspiAccessible* container, bool isBar, std::optional<AXElement> menu, Point point, int depth,
                                MenuHit& best) {
    auto children = childrenOf(container);
    if (!children) return;
    std::optional<Rect> extent;
    for (AtspiAccessible* child : *children) {
        const auto frame = frameOf(child);
        if (frame && !isBar) {
            extent = extent ? united(*extent, *frame) : *frame;
            if (frame->contains(point) && 2 * depth + 1 > best.score)
                best = {2 * depth + 1, handle(static_cast<AtspiAccessible*>(g_object_ref(child)))};
        }
        // The item whose submenu is open stays selected.
        if (frame && opensMenu(child) && hasState(child, ATSPI_STATE_SELECTED))
            findInOpenMenus(child, false, menuHandle(child), point, depth + 1, best);
        g_object_unref(child);
    }
    if (menu && extent && extent->contains(point) && 2 * depth > best.score) best = {2 * depth, *menu};
}

std::optional<AXElement> AtspiTree::openMenuElementAt(AtspiAccessible* app, Point point) {
    MenuHit best;
    for (AtspiAccessible* window : windowsOf(app)) {
        auto role = roleOf(window);
        if (role && *role == ATSPI_ROLE_WINDOW) {
            // A pop-up of its own (a context menu) holds its menu directly.
            if (auto children = childrenOf(window))
                for (AtspiAccessible* child : *children) {
                    auto childRole = roleOf(child);
                    if (childRole && *childRole == ATSPI_ROLE_MENU)
                        findInOpenMenus(child, false, handle(static_cast<AtspiAccessible*>(g_object_ref(child))), point, 1, best);
                    g_object_unref(child);
                }
        } else if (AtspiAccessible* bar = menuBarIn(window)) {
            findInOpenMenus(bar, true, std::nullopt, point, 0, best);
            g_object_unref(bar);
        }
        g_object_unref(window);
    }
    if (best.score < 0) return std::nullopt;
    return best.element;
}

AXElement AtspiTree::handle(AtspiAccessible* object) {
    if (!object) return {};
    const AtspiObject& o = object->parent;
    std::string key = std::string(o.app && o.app->bus_name ? o.app->bus_name : "") + '\n' + (o.path ? o.path : "");
    auto [it, inserted] = ids_.try_emplace(std::move(key), 0);
    if (inserted) {
        it->second = nextId_++;
        objects_[it->second] = object; // the handle keeps the reference it was given
    } else {
        g_object_unref(object);
    }
    return AXElement(it->second);
}

std::optional<Rect> AtspiTree::closedSubmenuItemFrame(AtspiAccessible* item) {
    AtspiAccessible* current = static_cast<AtspiAccessible*>(g_object_ref(item));
    for (;;) {
        CallError error;
        AtspiAccessible* opener = atspi_accessible_get_parent(current, &error);
        g_object_unref(current);
        if (!opener) return std::nullopt;
        current = opener;
        std::optional<Rect> frame;
        const bool isOpener = menuObjectPlace(opener) == MenuPlace::opener;
        if (isOpener) frame = frameOf(opener);
        if (!isOpener || frame) {
            g_object_unref(current);
            return frame;
        }
    }
}

std::optional<Rect> AtspiTree::frameOf(AtspiAccessible* object) {
    if (!implementsComponent(object)) return std::nullopt;
    CallError error;
    AtspiRect* extents = atspi_component_get_extents(ATSPI_COMPONENT(object), ATSPI_COORD_TYPE_SCREEN, &error);
    if (!extents) return std::nullopt;
    const Rect frame = windowReader_->toGlobal(Rect{{double(extents->x), double(extents->y)}, {double(extents->width), double(extents->height)}});
    // Items of a closed menu report the smallest integer as their place; the library answers -1 when the
    // application is gone.
    const bool offScreen = extents->x == INT_MIN || extents->y == INT_MIN || extents->width < 0 || extents->height < 0;
    g_free(extents);
    if (offScreen) return std::nullopt;
    return frame;
}

std::optional<Rect> AtspiTree::clientArea(AtspiAccessible* window, const Rect& outer) {
    CallError error;
    const auto pid = static_cast<platform::Pid>(atspi_accessible_get_process_id(window, &error));
    if (error) return std::nullopt;
    // The toolkit reports the window manager's frame around the client; the client inside it is the window.
    std::optional<Rect> best;
    double bestSlack = INFINITY;
    for (const auto& client : x11::clientWindows(*windowReader_, false)) {
        if (client.pid != pid || client.hidden) continue;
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

std::vector<AtspiAccessible*> AtspiTree::windowsOf(AtspiAccessible* app) {
    std::vector<AtspiAccessible*> windows;
    auto children = childrenOf(app);
    if (!children) return windows;
    for (AtspiAccessible* child : *children) {
        auto role = roleOf(child);
        // Toolkits publish their popup menus as windows of their own; a closed one is not a window of the app.
        if (role && isWindowRole(*role) && (*role != ATSPI_ROLE_WINDOW || hasState(child, ATSPI_STATE_SHOWING)))
            windows.push_back(child);
        else
            g_object_unref(child);
    }
    return windows;
}

AtspiAccessible* AtspiTree::applicationOf(platform::Pid pid) {
    // The application a process published last time, while it is still on the bus.
    if (auto known = appsByPid_.find(pid); known != appsByPid_.end())
        if (AtspiAccessible* app = object(AXElement(known->second)); app && !isGone(app)) return app;
    auto apps = childrenOf(objects_[systemWideId]);
    if (!apps) return nullptr;
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* app : *apps) {
        CallError error;
        if (!found && static_cast<platform::Pid>(atspi_accessible_get_process_id(app, &error)) == pid && !error && !isGone(app))
            found = app;
        else
            g_object_unref(app);
    }
    if (!found) return nullptr;
    const AXElement app = handle(found);
    appsByPid_[pid] = app.identity();
    return object(app);
}

bool AtspiTree::isProcessTrusted(bool) {
    // Asked on every input event: the bus's answer is kept for a moment rather than asked each time.
    const auto now = std::chrono::steady_clock::now();
    if (trustAskedAt_ && now - *trustAskedAt_ < trustKept) return trusted_;
    trusted_ = thread_->run([this] {
        CallError error;
        atspi_accessible_get_child_count(objects_[systemWideId], &error);
        return !error;
    });
    trustAskedAt_ = now;
    return trusted_;
}

AXElement AtspiTree::systemWide() { return AXElement(systemWideId); }

AXElement AtspiTree::application(platform::Pid pid) {
    return thread_->run([this, pid] {
        if (AtspiAccessible* app = applicationOf(pid)) return handle(static_cast<AtspiAccessible*>(g_object_ref(app)));
        // A process that publishes nothing still gets a handle, which every read refuses.
        auto [it, inserted] = missingApps_.try_emplace(pid, 0);
        if (inserted) it->second = nextId_++;
        return AXElement(it->second);
    });
}

std::expected<platform::Pid, AXError> AtspiTree::pid(const AXElement& element) {
    return thread_->run([&]() -> std::expected<platform::Pid, AXError> {
        if (element.identity() == systemWideId) return std::unexpected(AXError::illegalArgument);
        AtspiAccessible* o = object(element);
        if (!o) o = menuOwner(element);
        if (!o) return std::unexpected(AXError::invalidUIElement);
        CallError error;
        const guint pid = atspi_accessible_get_process_id(o, &error);
        if (error) return std::unexpected(error.kind());
        return static_cast<platform::Pid>(pid);
    });
}

std::expected<AXValue, AXError> AtspiTree::attribute(const AXElement& element, std::string_view name) {
    return thread_->run([&]() -> std::expected<AXValue, AXError> {
        if (AtspiAccessible* owner = menuOwner(element)) return readMenu(owner, name);
        AtspiAccessible* o = object(element);
        if (!o) return std::unexpected(AXError::invalidUIElement);
        if (element.identity() != systemWideId) return read(o, name);
        if (name == "AXRole") return AXValue(std::string("AXSystemWide"));
        if (name == "AXFocusedApplication") {
            auto apps = childrenOf(o);
            if (!apps) return std::unexpected(apps.error());
            std::optional<AXElement> focused;
            for (AtspiAccessible* app : *apps) {
                AXElement appHandle = handle(app);
                if (focused) continue;
                for (AtspiAccessible* w : windowsOf(object(appHandle))) {
                    if (!focused && hasState(w, ATSPI_STATE_ACTIVE)) focused = appHandle;
                    g_object_unref(w);
                }
            }
            if (focused) return AXValue(*focused);
            return std::unexpected(AXError::noValue);
        }
        return std::unexpected(AXError::attributeUnsupported);
    });
}

std::expected<AXValue, AXError> AtspiTree::read(AtspiAccessible* o, std::string_view name) {
    auto role = roleOf(o);
    if (!role) return std::unexpected(role.error());
    const MenuPlace place = menuPlace(o, *role);
    std::string_view axName = axRole(*role, *role == ATSPI_ROLE_TEXT && hasState(o, ATSPI_STATE_MULTI_LINE));
    if (place == MenuPlace::barItem) axName = "AXMenuBarItem";
    if (place == MenuPlace::opener) axName = "AXMenuItem";
    auto elements = [this](std::vector<AtspiAccessible*> objects) {
        std::vector<AXElement> out;
        out.reserve(objects.size());
        for (AtspiAccessible* object : objects) out.push_back(handle(object));
        return AXValue(std::move(out));
    };
    auto text = [](std::string value) { return AXValue(std::move(value)); };
    auto state = [o](AtspiStateType s) { return AXValue(hasState(o, s)); };
    const auto none = std::unexpected(AXError::noValue);
    const auto unsupported = std::unexpected(AXError::attributeUnsupported);

    if (name == "AXRole") return text(std::string(axName));
    if (name == "AXSubrole") {
        if (axName == "AXUnknown") return text("AXUnknown");
        return none;
    }
    if (name == "AXRoleDescription") {
        CallError error;
        return text(takeText(atspi_accessible_get_localized_role_name(o, &error)));
    }
    if (name == "AXTitle") {
        switch (titleSource(axName)) {
        case TitleSource::name: return text(nameOf(o));
        case TitleSource::labelledBy:
            if (auto label = labelledByName(o)) return text(std::move(*label));
            return none;
        case TitleSource::none: return none;
        }
    }
    if (name == "AXDescription") {
        if (axName == "AXStaticText") return text(nameOf(o));
        CallError error;
        return text(takeText(atspi_accessible_get_description(o, &error)));
    }
    if (name == "AXValue") {
        if (*role == ATSPI_ROLE_CHECK_BOX) return AXValue(std::int64_t(hasState(o, ATSPI_STATE_CHECKED) ? 1 : 0));
        if (isRangeRole(*role) && implementsValue(o)) {
            CallError error;
            const double value = atspi_value_get_current_value(ATSPI_VALUE(o), &error);
            if (error) return std::unexpected(error.kind());
            return AXValue(value);
        }
        if ((axName == "AXTextField" || axName == "AXTextArea" || axName == "AXStaticText") && implementsText(o)) {
            CallError error;
            const gint count = atspi_text_get_character_count(ATSPI_TEXT(o), &error);
            if (error) return std::unexpected(error.kind());
            CallError textError;
            gchar* contents = atspi_text_get_text(ATSPI_TEXT(o), 0, count, &textError);
            if (textError) return std::unexpected(textError.kind());
            return text(takeText(contents));
        }
        return unsupported;
    }
    if (name == "AXPlaceholderValue") {
        if (auto placeholder = objectAttribute(o, "placeholder-text")) return text(std::move(*placeholder));
        return none;
    }
    if (name == "AXIdentifier") {
        CallError error;
        std::string id = takeText(atspi_accessible_get_accessible_id(o, &error));
        if (id.empty()) return none;
        return text(std::move(id));
    }
    if (name == "AXFrame" || name == "AXPosition" || name == "AXSize") {
        if (!implementsComponent(o)) return unsupported;
        auto frame = frameOf(o);
        // An item of a closed submenu is where hovering its opener would show it: reachable, as a menu path
        // search needs it to be, though not yet drawn.
        if (!frame && (place == MenuPlace::item || place == MenuPlace::opener)) frame = closedSubmenuItemFrame(o);
        if (!frame) return std::unexpected(isGone(o) ? AXError::invalidUIElement : AXError::noValue);
        if (isWindowRole(*role))
            if (auto client = clientArea(o, *frame)) frame = client;
        if (name == "AXPosition") return AXValue(frame->origin);
        if (name == "AXSize") return AXValue(frame->size);
        return AXValue(*frame);
    }
    if (name == "AXEnabled") return state(ATSPI_STATE_SENSITIVE);
    if (name == "AXFocused") return state(ATSPI_STATE_FOCUSED);
    if (name == "AXSelected") return state(ATSPI_STATE_SELECTED);
    if (name == "AXMinimized" && isWindowRole(*role)) return state(ATSPI_STATE_ICONIFIED);
    if (name == "AXMain" && isWindowRole(*role)) {
        // A background application's main window is the one it had last.
        if (hasState(o, ATSPI_STATE_ACTIVE)) return AXValue(true);
        CallError error;
        const auto pid = static_cast<platform::Pid>(atspi_accessible_get_process_id(o, &error));
        AtspiAccessible* app = error ? nullptr : applicationOf(pid);
        const auto last = lastActiveWindows_.find(pid);
        if (!app || last == lastActiveWindows_.end()) return AXValue(false);
        bool anyActive = false;
        for (AtspiAccessible* w : windowsOf(app)) {
            anyActive = anyActive || hasState(w, ATSPI_STATE_ACTIVE);
            g_object_unref(w);
        }
        return AXValue(!anyActive && object(last->second) == o);
    }
    if (name == "AXChildren" || name == "AXChildrenInNavigationOrder") {
        if (opensMenu(place, *role)) return AXValue(std::vector<AXElement>{menuHandle(o)});
        auto children = childrenOf(o);
        if (!children) return std::unexpected(children.error());
        return elements(std::move(*children));
    }
    if (name == "AXParent") {
        if (*role == ATSPI_ROLE_APPLICATION) return none;
        CallError error;
        AtspiAccessible* parent = atspi_accessible_get_parent(o, &error);
        if (error) {
            if (parent) g_object_unref(parent);
            return std::unexpected(error.kind());
        }
        if (!parent) return none;
        if (opensMenu(parent)) {
            const AXElement menu = menuHandle(parent);
            g_object_unref(parent);
            return AXValue(menu);
        }
        return AXValue(handle(parent));
    }
    if (name == "AXRows") {
        if (!isListRole(*role)) return unsupported;
        auto children = childrenOf(o);
        if (!children) return std::unexpected(children.error());
        std::vector<AtspiAccessible*> rows;
        for (AtspiAccessible* child : *children) {
            auto childRole = roleOf(child);
            if (childRole && isRowRole(*childRole)) rows.push_back(child);
        }
        // Without row objects (a tree view publishes its cells directly) the children stand for the rows.
        if (rows.empty()) return elements(std::move(*children));
        for (AtspiAccessible* child : *children)
            if (std::find(rows.begin(), rows.end(), child) == rows.end()) g_object_unref(child);
        return elements(std::move(rows));
    }
    if (*role != ATSPI_ROLE_APPLICATION) return unsupported;

    if (name == "AXWindows") return elements(windowsOf(o));
    if (name == "AXFocusedWindow" || name == "AXMainWindow" || name == "AXMenuBar") {
        auto windows = windowsOf(o);
        AtspiAccessible* active = nullptr;
        for (AtspiAccessible* w : windows)
            if (!active && hasState(w, ATSPI_STATE_ACTIVE))
                active = w;
            else
                g_object_unref(w);
        // In the background: the window it had last, while it still has it.
        CallError error;
        const auto pid = static_cast<platform::Pid>(atspi_accessible_get_process_id(o, &error));
        if (auto last = lastActiveWindows_.find(pid); !active && !error && last != lastActiveWindows_.end())
            for (AtspiAccessible* w : windowsOf(o)) {
                if (!active && w == object(last->second))
                    active = w;
                else
                    g_object_unref(w);
            }
        if (name != "AXMenuBar") return active ? AXValue(handle(active)) : std::expected<AXValue, AXError>(none);
        if (!active) return none;
        AtspiAccessible* menuBar = menuBarIn(active);
        g_object_unref(active);
        if (!menuBar) return none;
        return AXValue(handle(menuBar));
    }
    return unsupported;
}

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
    return thread_->run([&]() -> std::expected<void, AXError> {
        AtspiAccessible* o = object(element);
        if (!o || element.identity() == systemWideId) return std::unexpected(AXError::invalidUIElement);
        if (name == "AXFocused") {
            const bool* focus = std::get_if<bool>(&value);
            if (!focus) return std::unexpected(AXError::illegalArgument);
            if (!*focus) return std::unexpected(AXError::attributeUnsupported);
            if (!implementsComponent(o)) return std::unexpected(AXError::attributeUnsupported);
            CallError error;
            if (!atspi_component_grab_focus(ATSPI_COMPONENT(o), &error)) return std::unexpected(error ? error.kind() : AXError::cannotComplete);
            return {};
        }
        if (name == "AXValue") {
            const std::string* contents = std::get_if<std::string>(&value);
            if (!contents) return std::unexpected(AXError::illegalArgument);
            if (!implementsEditableText(o)) return std::unexpected(AXError::attributeUnsupported);
            CallError error;
            if (!atspi_editable_text_set_text_contents(ATSPI_EDITABLE_TEXT(o), contents->c_str(), &error))
                return std::unexpected(error ? error.kind() : AXError::cannotComplete);
            return {};
        }
        return std::unexpected(AXError::attributeUnsupported);
    });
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
} // namespace

std::expected<std::vector<std::string>, AXError> AtspiTree::actionNames(const AXElement& element) {
    return thread_->run([&]() -> std::expected<std::vector<std::string>, AXError> {
        AtspiAccessible* o = object(element);
        if (!o || element.identity() == systemWideId) return std::unexpected(AXError::invalidUIElement);
        auto role = roleOf(o);
        if (!role) return std::unexpected(role.error());
        std::vector<std::string> names;
        if (implementsAction(o)) {
            CallError error;
            const gint count = atspi_action_get_n_actions(ATSPI_ACTION(o), &error);
            for (gint i = 0; i < count; ++i) {
                CallError nameError;
                const std::string actionName = lowered(takeText(atspi_action_get_action_name(ATSPI_ACTION(o), i, &nameError)));
                for (const auto& alias : actionAliases())
                    if (std::find(alias.names.begin(), alias.names.end(), actionName) != alias.names.end() &&
                        std::find(names.begin(), names.end(), alias.axName) == names.end())
                        names.emplace_back(alias.axName);
            }
        }
        if (implementsComponent(o)) names.emplace_back("AXScrollToVisible");
        if (isWindowRole(*role)) names.emplace_back("AXRaise");
        return names;
    });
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
    return thread_->run([&]() -> std::expected<void, AXError> {
        AtspiAccessible* o = object(element);
        if (!o || element.identity() == systemWideId) return std::unexpected(AXError::invalidUIElement);
        if (action == "AXScrollToVisible") {
            if (!implementsComponent(o)) return std::unexpected(AXError::actionUnsupported);
            CallError error;
            if (!atspi_component_scroll_to(ATSPI_COMPONENT(o), ATSPI_SCROLL_ANYWHERE, &error))
                return std::unexpected(error ? error.kind() : AXError::cannotComplete);
            return {};
        }
        auto alias = std::find_if(actionAliases().begin(), actionAliases().end(), [&](const auto& a) { return a.axName == action; });
        if (alias == actionAliases().end() || !implementsAction(o)) return std::unexpected(AXError::actionUnsupported);
        CallError error;
        const gint count = atspi_action_get_n_actions(ATSPI_ACTION(o), &error);
        if (error) return std::unexpected(error.kind());
        for (gint i = 0; i < count; ++i) {
            CallError nameError;
            const std::string actionName = lowered(takeText(atspi_action_get_action_name(ATSPI_ACTION(o), i, &nameError)));
            if (std::find(alias->names.begin(), alias->names.end(), actionName) == alias->names.end()) continue;
            CallError doError;
            if (!atspi_action_do_action(ATSPI_ACTION(o), i, &doError)) return std::unexpected(doError ? doError.kind() : AXError::cannotComplete);
            return {};
        }
        return std::unexpected(AXError::actionUnsupported);
    });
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
    return thread_->run([&]() -> std::expected<AXElement, AXError> {
        AtspiAccessible* start = owner ? applicationOf(*owner) : object(root);
        if (!start) return std::unexpected(owner ? AXError::noValue : AXError::invalidUIElement);
        auto role = roleOf(start);
        if (!role) return std::unexpected(role.error());
        if (*role == ATSPI_ROLE_APPLICATION && popupOwner) {
            CallError error;
            if (static_cast<platform::Pid>(atspi_accessible_get_process_id(start, &error)) == *popupOwner && !error)
                if (auto shown = openMenuElementAt(start, point)) return *shown;
        }
        AtspiAccessible* current = static_cast<AtspiAccessible*>(g_object_ref(start));
        if (*role == ATSPI_ROLE_APPLICATION) {
            AtspiAccessible* window = nullptr;
            for (AtspiAccessible* w : windowsOf(start)) {
                auto frame = frameOf(w);
                const bool better = frame && frame->contains(point) && (!window || hasState(w, ATSPI_STATE_ACTIVE));
                if (better) {
                    if (window) g_object_unref(window);
                    window = w;
                } else {
                    g_object_unref(w);
                }
            }
            g_object_unref(current);
            if (!window) return std::unexpected(AXError::noValue);
            current = window;
        }
        for (int depth = 0; depth < maximumPointDescent && implementsComponent(current); ++depth) {
            CallError error;
            const Point rootPoint = windowReader_->toRoot(point);
            AtspiAccessible* child = atspi_component_get_accessible_at_point(ATSPI_COMPONENT(current), gint(std::floor(rootPoint.x)),
                                                                              gint(std::floor(rootPoint.y)), ATSPI_COORD_TYPE_SCREEN, &error);
            if (!child) break;
            if (child == current) {
                g_object_unref(child);
                break;
            }
            g_object_unref(current);
            current = child;
        }
        return handle(current);
    });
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

void AtspiTree::onEvent(AtspiAccessible* source, const std::string& type, int detail) {
    if (!source) return;
    if (!thread_->isCurrent()) {
        // A connection the library set up on another context delivered it; the maps belong to the thread.
        g_object_ref(source);
        thread_->run([&] { onEvent(source, type, detail); });
        g_object_unref(source);
        return;
    }
    if (type.starts_with("object:state-changed:focused")) {
        // Secure input is asked on every key event: it is kept from the focus changes.
        const bool secure = atspi_accessible_get_role(source, nullptr) == ATSPI_ROLE_PASSWORD_TEXT;
        if (detail == 1) secureTextFocused_ = secure;
        else if (secure) secureTextFocused_ = false;
        return;
    }
    CallError error;
    const auto pid = static_cast<platform::Pid>(atspi_accessible_get_process_id(source, &error));
    if (error) return;
    const AXElement element = handle(static_cast<AtspiAccessible*>(g_object_ref(source)));
    std::vector<std::string> names;
    if (type == "window:activate") {
        names = {"AXApplicationActivated", "AXMainWindowChanged"};
        lastActiveWindows_.insert_or_assign(pid, element);
    } else if (type.starts_with("object:state-changed:active") && detail == 1) {
        names = {"AXFocusedWindowChanged"};
    }
    if (names.empty()) return;
    mainQueue_.post([this, alive = std::weak_ptr<bool>(alive_), pid, element, names] {
        if (alive.expired()) return;
        for (const auto& name : names) {
            // Another window of the application that is active already changes its main window only.
            if (name == "AXApplicationActivated" && pid == lastActivatedPid_) continue;
            deliver(pid, element, name);
        }
        if (names.front() == "AXApplicationActivated") lastActivatedPid_ = pid;
    });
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
