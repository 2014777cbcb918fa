#pragma once

#include "platform/Screens.h"
#include "platform/x11/X11Connection.h"

namespace quillory::x11 {

// The XRandR monitors, the primary one first; the visible frame is the monitor's part of the window manager's
// work area (the whole monitor without one). Bottom-left coordinates, as the interface gives them.
class X11Screens final : public platform::Screens {
public:
    explicit X11Screens(X11Connection& connection) : connection_(connection) {}
    std::vector<platform::ScreenInfo> screens() const override;
    // The monitors in root-window (top-left) coordinates, primary first.
    std::vector<Rect> monitors() const;
    // Turns a top-left global y into the bottom-left one, and back (the same formula both ways).
    double flipY(double y) const;

private:
    X11Connection& connection_;
};

} // namespace quillory::x11
