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

std::vector<Rect> X11Screens::monitors() const {
    Display* display = connection_.display();
    std::vector<Rect> out;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, connection_.root(), True, &count);
    for (int i = 0; i < count; ++i) {
        const Rect frame{{double(monitors[i].x), double(monitors[i].y)}, {double(monitors[i].width), double(monitors[i].height)}};
        if (monitors[i].primary)
            out.insert(out.begin(), frame);
        else
            out.push_back(frame);
    }
    if (monitors) XRRFreeMonitors(monitors);
    if (out.empty()) {
        // A server without RandR monitors still has its one screen.
        const int screen = connection_.screen();
        out.push_back({{0, 0}, {double(DisplayWidth(display, screen)), double(DisplayHeight(display, screen))}});
    }
    return out;
}

double X11Screens::flipY(double y) const {
    const auto all = monitors();
    return all.front().maxY() - y;
}

std::vector<platform::ScreenInfo> X11Screens::screens() const {
    const auto all = monitors();
    std::optional<Rect> workArea;
    const auto desktop = connection_.longs(connection_.root(), connection_.atom("_NET_CURRENT_DESKTOP"));
    if (auto area = connection_.longs(connection_.root(), connection_.atom("_NET_WORKAREA"))) {
        const std::size_t index = desktop && !desktop->empty() ? (*desktop)[0] : 0;
        if (area->size() >= 4 * (index + 1)) {
            const auto* a = area->data() + 4 * index;
            workArea = Rect{{double(long(a[0])), double(long(a[1]))}, {double(a[2]), double(a[3])}};
        }
    }
    const double top = all.front().maxY();
    auto flip = [top](const Rect& r) { return Rect{{r.minX(), top - r.maxY()}, r.size}; };
    std::vector<platform::ScreenInfo> out;
    for (const auto& frame : all) {
        Rect visible = workArea ? intersection(frame, *workArea) : frame;
        if (visible.size.width <= 0) visible = frame;
        out.push_back({flip(frame), flip(visible)});
    }
    return out;
}

} // namespace quillory::x11
