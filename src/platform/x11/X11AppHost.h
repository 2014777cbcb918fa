#pragma once

#include "core/Queue.h"
#include "platform/AppHost.h"
#include "platform/EventTapHost.h"
#include "platform/KeyboardLayout.h"
#include "platform/x11/X11Connection.h"

#include <unistd.h>

#include <vector>

namespace quillory::x11 {

// The program's own process. Activation goes through the window manager to its topmost window; it resigns
// active when another application becomes frontmost. Local monitors see the keys typed while it is frontmost
// (through a listening tap); they cannot keep a key from its windows, which X has already delivered.
class X11AppHost final : public platform::AppHost {
public:
    ~X11AppHost() override;
    X11AppHost(std::vector<std::string> arguments, X11Connection& connection, platform::Workspace& workspace,
               platform::EventTapHost& taps, platform::KeyboardLayout& layout, RunLoop& mainQueue);

    std::span<const std::string> arguments() const override { return arguments_; }
    void setActivationPolicy(platform::ActivationPolicy policy) override { policy_ = policy; }
    platform::ActivationPolicy activationPolicy() const override { return policy_; }
    void activateSelf(bool ignoringOtherApps) override;
    void terminate() override;
    void beep() override;
    Subscription onWillResignActive(std::function<void()> fn) override;
    Subscription addLocalMonitor(platform::EventKinds kinds, std::function<std::optional<platform::LocalEvent>(const platform::LocalEvent&)> monitor) override;

    std::size_t beeps() const { return beeps_; }

private:
    bool frontmost();
    std::vector<std::string> arguments_;
    X11Connection& connection_;
    platform::Workspace& workspace_;
    platform::EventTapHost& taps_;
    platform::KeyboardLayout& layout_;
    RunLoop& mainQueue_;
    platform::ActivationPolicy policy_ = platform::ActivationPolicy::regular;
    const platform::Pid self_ = static_cast<platform::Pid>(getpid());
    bool active_ = false;
    Subscription activations_;
    std::uint64_t nextId_ = 1;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> resignObservers_;
    struct Monitor {
        std::uint64_t id;
        platform::EventKinds kinds;
        std::function<std::optional<platform::LocalEvent>(const platform::LocalEvent&)> fn;
    };
    std::vector<Monitor> monitors_;
    std::optional<platform::TapId> tap_;
    std::size_t beeps_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory::x11
