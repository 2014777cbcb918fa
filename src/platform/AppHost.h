#pragma once

#include "core/Subscription.h"
#include "platform/Types.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace quillory::platform {

// Event kinds a local monitor wants, as a mask of event type bits (EventTapHost.h).
using EventKinds = std::uint64_t;

// An event that reached the program's own windows.
struct LocalEvent {
    std::uint32_t type = 0;
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    std::string characters;
    Point location; // top-left global
    friend bool operator==(const LocalEvent&, const LocalEvent&) = default;
};

// The program's own process, as the desktop sees it. Main queue only.
class AppHost {
public:
    virtual ~AppHost() = default;
    virtual std::span<const std::string> arguments() const = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual void activateSelf(bool ignoringOtherApps) = 0;
    virtual void terminate() = 0;
    virtual void beep() = 0;
    virtual Subscription onWillResignActive(std::function<void()> fn) = 0;
    // A monitor answering none keeps the event from the program's windows.
    virtual Subscription addLocalMonitor(EventKinds kinds, std::function<std::optional<LocalEvent>(const LocalEvent&)> monitor) = 0;
};

} // namespace quillory::platform
