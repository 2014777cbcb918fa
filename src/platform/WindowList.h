#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory::platform {

struct WindowInfo {
    std::int64_t number = 0;
    Pid ownerPid = 0;
    Rect bounds; // top-left global
    std::string ownerName;
    int layer = 0;
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// The window server's list of on-screen windows.
class WindowList {
public:
    virtual ~WindowList() = default;
    // Front to back; none when the list cannot be read.
    virtual std::optional<std::vector<WindowInfo>> onScreenWindows() const = 0;
};

} // namespace quillory::platform
