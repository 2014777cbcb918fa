#pragma once

#include "platform/Types.h"
#include "platform/x11/X11Connection.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory::x11 {

// What the window manager and the client say about one top-level client window.
struct ClientWindow {
    ::Window id = 0;
    platform::Pid pid = 0; // 0 when the client does not say (_NET_WM_PID)
    Rect frame;            // top-left global, the client area without the window manager's frame
    std::string title;
    std::string wmClass, wmInstance;
    bool hidden = false; // iconified or not mapped
    int layer = 0;       // 0 normal, 3 kept above, 20 a dock or panel
};

// The client windows the window manager manages: in mapping order, or bottom to top by stacking.
std::vector<::Window> clientWindowIds(const X11Connection& connection, bool stacking);
std::optional<ClientWindow> readClientWindow(const X11Connection& connection, ::Window window);
// The process the client says owns the window (_NET_WM_PID); none when it does not say.
std::optional<platform::Pid> windowPid(const X11Connection& connection, ::Window window);
std::vector<ClientWindow> clientWindows(const X11Connection& connection, bool stacking);
// The process whose pop-up (an override-redirect window, outside the window manager's list) is the topmost window
// at the point; none when a managed window or nothing is on top there.
std::optional<platform::Pid> popupOwnerAt(const X11Connection& connection, Point point);
// The window that has the focus as the window manager says (_NET_ACTIVE_WINDOW), 0 for none.
::Window activeWindow(const X11Connection& connection);
// Sends a window-manager request (an EWMH client message to the root window).
void sendWindowManagerMessage(const X11Connection& connection, ::Window window, const char* message, std::vector<long> data);

} // namespace quillory::x11
