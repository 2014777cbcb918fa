#pragma once

#include "platform/Window.h"

#include <memory>
#include <vector>

namespace quillory::platform {

// The program's own windows. Main queue only.
class Windows {
public:
    virtual ~Windows() = default;
    // A new window, not shown yet.
    virtual std::shared_ptr<Window> create(WindowSpec spec) = 0;
    // Every window made and not yet destroyed, shown or not, in the order they were made.
    virtual std::vector<std::shared_ptr<Window>> all() const = 0;
};

} // namespace quillory::platform
