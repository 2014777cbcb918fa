#pragma once

#include "core/Subscription.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quillory::platform {

// The one running instance of the program in the user's session, found by the program's identity. The first start
// owns it; a later start hands what it was asked for to the first and ends. Main queue only.
class SingleInstance {
public:
    enum class Role {
        primary,   // this process is the instance: later starts reach it through the observers
        handedOver // another process is: `arguments` went to it, and this one should end
    };
    virtual ~SingleInstance() = default;
    // Claims the instance, or hands `arguments` (URLs or files to open; none for a plain start) to the one that runs.
    virtual Role claim(std::span<const std::string> arguments) = 0;
    // A later start with nothing to open: the user opens the program again.
    virtual Subscription onReopen(std::function<void()> fn) = 0;
    // A later start with URLs or files to open, in the order given.
    virtual Subscription onOpen(std::function<void(std::vector<std::string>)> fn) = 0;
};

} // namespace quillory::platform
