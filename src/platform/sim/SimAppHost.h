#pragma once

#include "platform/AppHost.h"
#include "platform/EventTapHost.h"
#include "platform/sim/DesktopModel.h"
#include "platform/sim/SimWorkspace.h"

#include <functional>
#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillory::sim {

// The program's own process on the simulated desktop. `terminate` only records the request, so a test can see it;
// the user's events reach the local monitors through `deliverLocal`.
class SimAppHost final : public platform::AppHost {
public:
    SimAppHost(DesktopModel& model, SimWorkspace& workspace, std::function<std::size_t()> ownApp);
    ~SimAppHost() override { *alive_ = false; }

    std::span<const std::string> arguments() const override { return arguments_; }
    void setActivationPolicy(platform::ActivationPolicy policy) override { policy_ = policy; }
    platform::ActivationPolicy activationPolicy() const override { return policy_; }
    void activateSelf(bool ignoringOtherApps) override;
    void terminate() override { ++terminations_; }
    void beep() override { ++beeps_; }
    Subscription onWillResignActive(std::function<void()> fn) override;
    Subscription addLocalMonitor(platform::EventKinds kinds,
                                 std::function<std::optional<platform::LocalEvent>(const platform::LocalEvent&)> monitor) override;

    void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    int terminations() const { return terminations_; }
    int beeps() const { return beeps_; }
    // Passes an event through the monitors that want its kind, in the order they were added; none when one
    // swallowed it.
    std::optional<platform::LocalEvent> deliverLocal(platform::LocalEvent event);
    // The program stops being the active application.
    void resignActive();

private:
    struct Monitor {
        platform::EventKinds kinds;
        std::function<std::optional<platform::LocalEvent>(const platform::LocalEvent&)> fn;
    };
    DesktopModel& model_;
    SimWorkspace& workspace_;
    std::function<std::size_t()> ownApp_;
    std::vector<std::string> arguments_;
    platform::ActivationPolicy policy_ = platform::ActivationPolicy::accessory;
    int terminations_ = 0;
    int beeps_ = 0;
    std::uint64_t nextId_ = 1;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> resignObservers_;
    std::vector<std::pair<std::uint64_t, Monitor>> monitors_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory::sim
