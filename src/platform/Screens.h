#pragma once

#include "platform/Types.h"

#include <vector>

namespace quillory::platform {

// Bottom-left coordinates: origin at the primary screen's lower-left corner, y growing upwards.
struct ScreenInfo {
    Rect frame, visibleFrame;
    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

class Screens {
public:
    virtual ~Screens() = default;
    // In the system's order; the first is the primary screen. May be empty.
    virtual std::vector<ScreenInfo> screens() const = 0;
};

} // namespace quillory::platform
