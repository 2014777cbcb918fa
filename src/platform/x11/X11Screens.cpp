#include "platform/x11/X11Screens.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace quillory::x11 {

namespace {

Rect intersection(const Rect& a, const Rect& b) {
    const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return {};
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

} // namespace

std::vector<Rect> rootMonitors(const X11Connection& connection) {
    Display* display = connection.display();
    struct Monitor {
        Rect frame;
        bool automatic, primary;
    };
    std::vector<Monitor> found;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, connection.root(), True, &count);
    const RROutput primaryOutput = monitors ? XRRGetOutputPrimary(display, connection.root()) : 0;
    for (int i = 0; i < count; ++i) {
        const auto& m = monitors[i];
        const bool holdsPrimaryOutput = primaryOutput && std::find(m.outputs, m.outputs + m.noutput, primaryOutput) != m.outputs + m.noutput;
        found.push_back({{{double(m.x), double(m.y)}, {double(m.width), double(m.height)}}, bool(m.automatic),
                         bool(m.primary) || holdsPrimaryOutput});
    }
    if (monitors) XRRFreeMonitors(monitors);
    // A monitor the user set (xrandr --setmonitor) stands for the part of the screen it covers: the automatic
    // monitor of an output it overlaps is not a screen of its own.
    std::erase_if(found, [&](const Monitor& m) {
        return m.automatic && std::any_of(found.begin(), found.end(), [&](const Monitor& set) {
                   return !set.automatic && intersection(set.frame, m.frame).size.width > 0;
               });
    });
    // The primary one first: the one RandR marks primary or that holds the primary output, else the first listed.
    std::stable_partition(found.begin(), found.end(), [](const Monitor& m) { return m.primary; });
    std::vector<Rect> out;
    for (const auto& m : found) out.push_back(m.frame);
    if (out.empty()) {
        // A server without RandR monitors still has its one screen.
        const int screen = connection.screen();
        out.push_back({{0, 0}, {double(DisplayWidth(display, screen)), double(DisplayHeight(display, screen))}});
    }
    return out;
}

double X11Screens::flipY(double y) const {
    return rootMonitors(connection_).front().size.height - y;
}

std::vector<platform::ScreenInfo> X11Screens::screens() const {
    const auto all = rootMonitors(connection_);
    std::optional<Rect> workArea;
    const auto desktop = connection_.longs(connection_.root(), connection_.atom("_NET_CURRENT_DESKTOP"));
    if (auto area = connection_.longs(connection_.root(), connection_.atom("_NET_WORKAREA"))) {
        const std::size_t index = desktop && !desktop->empty() ? (*desktop)[0] : 0;
        if (area->size() >= 4 * (index + 1)) {
            const auto* a = area->data() + 4 * index;
            workArea = Rect{{double(long(a[0])), double(long(a[1]))}, {double(a[2]), double(a[3])}};
        }
    }
    // Bottom-left: the primary monitor's lower-left corner is the origin.
    const Rect primary = all.front();
    auto flip = [&](const Rect& r) { return Rect{{r.minX() - primary.minX(), primary.maxY() - r.maxY()}, r.size}; };
    std::vector<platform::ScreenInfo> out;
    for (const auto& frame : all) {
        Rect visible = workArea ? intersection(frame, *workArea) : frame;
        if (visible.size.width <= 0) visible = frame;
        out.push_back({flip(frame), flip(visible)});
    }
    return out;
}

} // namespace quillory::x11
