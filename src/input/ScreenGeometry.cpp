#include "input/ScreenGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillory {
namespace {
// Screens are matched one point larger each way, so points on the right and lower edge still find theirs.
Rect grownByOnePoint(Rect r) {
    r.size.width += 1;
    r.size.height += 1;
    return r;
}

Rect flipped(const Rect& r, double primaryHeight) { return {{r.minX(), primaryHeight - r.minY() - r.size.height}, r.size}; }
} // namespace
} // namespace quillory

namespace quillory::NSScreen {

ScreenInfo primary(const Screens& screens) {
    for (auto& s : screens.screens())
        if (grownByOnePoint(s.frame).contains({1, 1})) return s;
    return {};
}

std::optional<ScreenInfo> screen(const Screens& screens, Point containing) {
    const double height = primary(screens).frame.size.height;
    for (auto& s : screens.screens())
        if (grownByOnePoint(flipped(s.frame, height)).contains(containing)) return s;
    return std::nullopt;
}

Rect flippedFrame(const Screens& screens, const ScreenInfo& s) { return flipped(s.frame, primary(screens).frame.size.height); }

Rect flippedVisibleFrame(const Screens& screens, const ScreenInfo& s) {
    return flipped(s.visibleFrame, primary(screens).frame.size.height);
}

} // namespace quillory::NSScreen

namespace quillory {

Point flippedScreenPoint(const platform::Screens& screens, const platform::InputState& inputState) {
    Point location = inputState.mouseLocation();
    auto all = screens.screens();
    std::optional<platform::ScreenInfo> home;
    for (auto& s : all)
        if (grownByOnePoint(s.frame).contains(location)) {
            home = s;
            break;
        }
    if (!home && !all.empty()) {
        auto distance = [&](const platform::ScreenInfo& s) { return std::hypot(s.frame.midX() - location.x, s.frame.midY() - location.y); };
        home = *std::min_element(all.begin(), all.end(), [&](auto& a, auto& b) { return distance(a) < distance(b); });
    }
    const Rect frame = home ? home->frame : NSScreen::primary(screens).frame;
    // The comparison is with the size, not the maximum edge, as the system's own conversion does it.
    if (location.x == frame.size.width) location.x -= 1;
    if (location.y == frame.size.height) location.y -= 1;
    return {location.x, NSScreen::primary(screens).frame.size.height - location.y - 1};
}

} // namespace quillory
