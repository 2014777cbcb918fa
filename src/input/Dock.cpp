#include "input/Dock.h"

#include "input/AXUIElement.h"
#include "input/ScreenGeometry.h"
#include "model/LogSink.h"
#include "platform/UserDefaults.h"

#include <string>
#include <vector>

namespace quillory {

using platform::ScreenInfo;

namespace {

constexpr std::string_view dockBundleIdentifier = "com.apple.dock";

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
    if (auto children = AXUIElement::children(tree, tree.application(dock->pid)); children && !children->empty())
        frame = AXUIElement::rectAttribute(tree, children->front(), "AXFrame");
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
    auto found = NSScreen::screen(services_.screens, point);
    if (!found) services_.log.log("Can't find screen containing the Dock", false);
    return found;
}

} // namespace quillory
