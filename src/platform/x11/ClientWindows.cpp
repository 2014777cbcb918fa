#include "platform/x11/ClientWindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace quillory::x11 {

std::vector<::Window> clientWindowIds(const X11Connection& connection, bool stacking) {
    auto ids = connection.longs(connection.root(), connection.atom(stacking ? "_NET_CLIENT_LIST_STACKING" : "_NET_CLIENT_LIST"));
    std::vector<::Window> out;
    for (auto id : ids.value_or(std::vector<unsigned long>{})) out.push_back(static_cast<::Window>(id));
    return out;
}

std::optional<ClientWindow> readClientWindow(const X11Connection& connection, ::Window window) {
    Display* display = connection.display();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    ClientWindow out;
    out.id = window;
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, connection.root(), 0, 0, &x, &y, &child);
    out.frame = connection.toGlobal(Rect{{double(x), double(y)}, {double(attributes.width), double(attributes.height)}});
    out.pid = windowPid(connection, window).value_or(0);
    out.title = connection.text(window, connection.atom("_NET_WM_NAME"))
                    .value_or(connection.text(window, XA_WM_NAME).value_or(""));
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
        if (hint.res_class) out.wmClass = hint.res_class;
        if (hint.res_name) out.wmInstance = hint.res_name;
        XFree(hint.res_class);
        XFree(hint.res_name);
    }
    out.hidden = attributes.map_state != IsViewable;
    for (auto state : connection.longs(window, connection.atom("_NET_WM_STATE")).value_or(std::vector<unsigned long>{})) {
        if (state == connection.atom("_NET_WM_STATE_HIDDEN")) out.hidden = true;
        if (state == connection.atom("_NET_WM_STATE_ABOVE")) out.layer = 3;
    }
    for (auto type : connection.longs(window, connection.atom("_NET_WM_WINDOW_TYPE")).value_or(std::vector<unsigned long>{}))
        if (type == connection.atom("_NET_WM_WINDOW_TYPE_DOCK")) out.layer = 20;
    return out;
}

std::optional<platform::Pid> windowPid(const X11Connection& connection, ::Window window) {
    auto pid = connection.longs(window, connection.atom("_NET_WM_PID"));
    if (!pid || pid->empty()) return std::nullopt;
    return static_cast<platform::Pid>((*pid)[0]);
}

std::vector<ClientWindow> clientWindows(const X11Connection& connection, bool stacking) {
    std::vector<ClientWindow> out;
    for (auto id : clientWindowIds(connection, stacking))
        if (auto window = readClientWindow(connection, id)) out.push_back(std::move(*window));
    return out;
}

std::optional<platform::Pid> popupOwnerAt(const X11Connection& connection, Point point) {
    Display* display = connection.display();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, connection.root(), &root, &parent, &children, &count)) return std::nullopt;
    std::optional<platform::Pid> owner;
    // Bottom to top: the first window from the top that holds the point decides.
    for (unsigned int i = count; i-- > 0;) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable ||
            attributes.c_class == InputOnly)
            continue;
        const Rect frame = connection.toGlobal(Rect{{double(attributes.x), double(attributes.y)}, {double(attributes.width), double(attributes.height)}});
        if (!frame.contains(point)) continue;
        if (attributes.override_redirect) owner = windowPid(connection, children[i]);
        break;
    }
    if (children) XFree(children);
    return owner;
}

::Window activeWindow(const X11Connection& connection) {
    auto active = connection.longs(connection.root(), connection.atom("_NET_ACTIVE_WINDOW"));
    return active && !active->empty() ? static_cast<::Window>((*active)[0]) : 0;
}

void sendWindowManagerMessage(const X11Connection& connection, ::Window window, const char* message, std::vector<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = connection.atom(message);
    event.xclient.format = 32;
    for (std::size_t i = 0; i < std::min<std::size_t>(data.size(), 5); ++i) event.xclient.data.l[i] = data[i];
    XSendEvent(connection.display(), connection.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(connection.display());
}

} // namespace quillory::x11
