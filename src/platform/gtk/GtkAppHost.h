#pragma once

#include "platform/AppHost.h"
#include "platform/gtk/GtkWindows.h"

#include <cstdint>
#include <vector>

namespace quillory::gtk {

// The program's own process once it has GTK windows: the one app host the program keeps. The activation policy
// decides whether its windows appear in the task bar (regular) or stay out of it (accessory; Linux has no Dock).
// Activating succeeds with no window shown: the next window shown takes the keyboard. Local monitors see the keys,
// modifier changes and mouse presses that reach the program's windows before GTK does, and a monitor answering none
// keeps the event from them (an event a monitor changes is passed on as it came). Arguments, terminating, the beep
// and resigning active are the process's, as `process` (the X11 app host) has them.
class GtkAppHost final : public platform::AppHost {
public:
    GtkAppHost(platform::AppHost& process, GtkWindows& windows);
    ~GtkAppHost() override;

    std::span<const std::string> arguments() const override { return process_.arguments(); }
    void setActivationPolicy(platform::ActivationPolicy policy) override;
    platform::ActivationPolicy activationPolicy() const override { return policy_; }
    void activateSelf(bool ignoringOtherApps) override;
    void terminate() override { process_.terminate(); }
    void beep() override { process_.beep(); }
    Subscription onWillResignActive(std::function<void()> fn) override { return process_.onWillResignActive(std::move(fn)); }
    Subscription addLocalMonitor(platform::EventKinds kinds,
                                 std::function<std::optional<platform::LocalEvent>(const platform::LocalEvent&)> monitor) override;

private:
    bool monitor(const platform::LocalEvent& event);
    platform::AppHost& process_;
    GtkWindows& windows_;
    platform::ActivationPolicy policy_ = platform::ActivationPolicy::regular;
    struct Monitor {
        std::uint64_t id;
        platform::EventKinds kinds;
        std::function<std::optional<platform::LocalEvent>(const platform::LocalEvent&)> fn;
    };
    std::vector<Monitor> monitors_;
    std::uint64_t nextId_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory::gtk
