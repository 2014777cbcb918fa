#include "platform/gtk/GtkAppHost.h"

#include "platform/EventTapHost.h"

namespace quillory::gtk {

GtkAppHost::GtkAppHost(platform::AppHost& process, GtkWindows& windows) : process_(process), windows_(windows) {
    windows_.setSkipTaskbar(policy_ != platform::ActivationPolicy::regular);
    windows_.setLocalMonitor([this](const platform::LocalEvent& event) { return monitor(event); });
}

GtkAppHost::~GtkAppHost() {
    *alive_ = false;
    windows_.setLocalMonitor(nullptr);
}

void GtkAppHost::setActivationPolicy(platform::ActivationPolicy policy) {
    policy_ = policy;
    windows_.setSkipTaskbar(policy != platform::ActivationPolicy::regular);
}

// Another application's window may hold the focus; the window manager hands it over for the user's own request.
void GtkAppHost::activateSelf(bool) { windows_.activate(); }

Subscription GtkAppHost::addLocalMonitor(platform::EventKinds kinds,
                                         std::function<std::optional<platform::LocalEvent>(const platform::LocalEvent&)> monitor) {
    const auto id = nextId_++;
    monitors_.push_back({id, kinds, std::move(monitor)});
    return Subscription([this, id, alive = alive_] {
        if (*alive) std::erase_if(monitors_, [id](const Monitor& m) { return m.id == id; });
    });
}

bool GtkAppHost::monitor(const platform::LocalEvent& event) {
    auto alive = alive_;
    for (auto& m : std::vector(monitors_)) {
        if (!(m.kinds & platform::eventMaskBit(event.type))) continue;
        if (!m.fn(event)) return false;
        if (!*alive) return true;
    }
    return true;
}

} // namespace quillory::gtk
