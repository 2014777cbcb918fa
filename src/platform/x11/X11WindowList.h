#pragma once

#include "platform/WindowList.h"
#include "platform/x11/DesktopEntries.h"
#include "platform/x11/X11Connection.h"

namespace quillory::x11 {

// The window manager's stacking list (EWMH), front to back, without iconified windows. The window number is
// the X window id, the owner the client's _NET_WM_PID, its name the application's.
class X11WindowList final : public platform::WindowList {
public:
    X11WindowList(X11Connection& connection, DesktopEntries& entries) : connection_(connection), entries_(entries) {}
    std::optional<std::vector<platform::WindowInfo>> onScreenWindows() const override;

private:
    X11Connection& connection_;
    DesktopEntries& entries_;
};

} // namespace quillory::x11
