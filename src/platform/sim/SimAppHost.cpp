#include "platform/sim/SimAppHost.h"

namespace quillory::sim {

SimAppHost::SimAppHost(DesktopModel& model, SimWorkspace& workspace, std::function<std::size_t()> ownApp)
    : model_(model), workspace_(workspace), ownApp_(std::move(ownApp)) {}

void SimAppHost::activateSelf(bool ignoringOtherApps) {
    const auto app = ownApp_();
    workspace_.activate(model_.apps[app]->pid, ignoringOtherApps);
}

Subscription SimAppHost::onWillResignActive(std::function<void()> fn) {
    const auto id = nextId_++;
    resignObservers_.emplace_back(id, std::move(fn));
    return Subscription([this, id, alive = alive_] {
        if (*alive) std::erase_if(resignObservers_, [id](const auto& entry) { return entry.first == id; });
    });
}

Subscription SimAppHost::addLocalMonitor(platform::EventKinds kinds,
                                         std::function<std::optional<platform::LocalEvent>(const platform::LocalEvent&)> monitor) {
    const auto id = nextId_++;
    monitors_.emplace_back(id, Monitor{kinds, std::move(monitor)});
    return Subscription([this, id, alive = alive_] {
        if (*alive) std::erase_if(monitors_, [id](const auto& entry) { return entry.first == id; });
    });
}

std::optional<platform::LocalEvent> SimAppHost::deliverLocal(platform::LocalEvent event) {
    for (auto& [id, monitor] : std::vector(monitors_)) {
        if (!(monitor.kinds & platform::eventMaskBit(event.type))) continue;
        auto passed = monitor.fn(event);
        if (!passed) return std::nullopt;
        event = std::move(*passed);
    }
    return event;
}

void SimAppHost::resignActive() {
    for (auto& [id, fn] : std::vector(resignObservers_)) fn();
}

} // namespace quillory::sim
