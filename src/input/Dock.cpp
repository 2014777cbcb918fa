#include "input/Dock.h"

#include "model/LogSink.h"
#include "platform/UserDefaults.h"

#include <string>
#include <vector>

namespace quillory {

using platform::AXElement;
using platform::ScreenInfo;

namespace {

constexpr std::string_view dockBundleIdentifier = "com.apple.dock";

// The primary screen's height, for turning bottom-left screen frames into top-left ones; no screen counts as 0×0.
double primaryHeight(const std::vector<ScreenInfo>& screens) {
    for (const auto& screen : screens) {
        const Rect widened{screen.frame.origin, {screen.frame.size.width + 1, screen.frame.size.height + 1}};
        if (widened.contains({1, 1})) return screen.frame.size.height;
    }
    return 0;
}

// The first screen whose frame, in top-left coordinates and one point larger, holds the top-left point.
std::optional<ScreenInfo> screenContaining(const std::vector<ScreenInfo>& screens, Point point) {
    const double height = primaryHeight(screens);
    for (const auto& screen : screens) {
        const Rect& f = screen.frame;
        const Rect flipped{{f.origin.x, height - f.origin.y - f.size.height}, {f.size.width + 1, f.size.height + 1}};
        if (flipped.contains(point)) return screen;
    }
    return std::nullopt;
}

} // namespace

std::string_view rawValue(Dock::Orientation orientation) {
    switch (orientation) {
    case Dock::Orientation::bottom: return "bottom";
    case Dock::Orientation::left: return "left";
    case Dock::Orientation::right: return "right";
    }
    return "bottom";
}

bool Dock::isAutohidden() const {
    const auto preferences = services_.workspace.dockPreferences();
    if (!preferences.autohide) return false;
    return platform::integerValue(*preferences.autohide) == 1;
}

Dock::Orientation Dock::orientation() const {
    const auto preferences = services_.workspace.dockPreferences();
    const auto* text = preferences.orientation ? preferences.orientation->get<std::string>() : nullptr;
    if (text) {
        for (auto candidate : {Orientation::bottom, Orientation::left, Orientation::right})
            if (*text == rawValue(candidate)) return candidate;
    }
    return Orientation::bottom;
}

std::optional<ScreenInfo> Dock::screen() const {
    auto& tree = services_.accessibility;
    std::optional<platform::RunningApp> dock;
    for (auto& app : services_.workspace.runningApplications()) {
        if (app.bundleId == dockBundleIdentifier) {
            dock = std::move(app);
            break;
        }
    }
    if (!dock) return std::nullopt;

    std::optional<Rect> frame;
    if (auto children = tree.attribute(tree.application(dock->pid), "AXChildren"))
        if (auto* list = std::get_if<std::vector<AXElement>>(&*children); list && !list->empty())
            if (auto value = tree.attribute(list->front(), "AXFrame"))
                if (auto* rect = std::get_if<Rect>(&*value)) frame = *rect;
    if (!frame) {
        services_.log.log("Can't find Dock list element", false);
        return std::nullopt;
    }

    Point point{frame->midX(), frame->midY()};
    if (isAutohidden()) {
        switch (orientation()) {
        case Orientation::bottom: point.y -= frame->size.height; break;
        case Orientation::left: point.x += frame->size.width; break;
        case Orientation::right: point.x -= frame->size.width; break;
        }
    }
    auto found = screenContaining(services_.screens.screens(), point);
    if (!found) services_.log.log("Can't find screen containing the Dock", false);
    return found;
}

} // namespace quillory
