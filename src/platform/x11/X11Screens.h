#pragma once

#include "platform/Screens.h"
#include "platform/x11/X11Connection.h"

namespace quillory::x11 {

// The XRandR monitors, the primary one first (RandR's primary monitor, or the one holding the primary output); a
// monitor set by the user replaces the automatic ones it overlaps. The visible frame is the monitor's part of the
// window manager's work area (the whole monitor without one). Bottom-left coordinates around the primary monitor's
// lower-left corner, as the interface gives them.
class X11Screens final : public platform::Screens {
public:
    explicit X11Screens(X11Connection& connection) : connection_(connection) {}
    std::vector<platform::ScreenInfo> screens() const override;
    // Turns a top-left global y into the bottom-left one, and back (the same formula both ways).
    double flipY(double y) const;
    // A top-left global rectangle as a bottom-left one, and back (the same formula both ways).
    Rect flipRect(const Rect& r) const { return {{r.minX(), flipY(r.maxY())}, r.size}; }

private:
    X11Connection& connection_;
};

// The monitors in root-window coordinates, the primary one first; the X screen where RandR lists none.
std::vector<Rect> rootMonitors(const X11Connection& connection);

} // namespace quillory::x11
