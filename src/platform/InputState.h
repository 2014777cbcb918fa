#pragma once

#include "platform/Types.h"

#include <cstdint>

namespace quillory::platform {

// What the keyboard and the pointer hold right now.
class InputState {
public:
    virtual ~InputState() = default;
    virtual std::uint64_t currentModifierFlags() const = 0;
    // Bottom-left coordinates: y grows upwards from the primary screen's lower edge.
    virtual Point mouseLocation() const = 0;
};

} // namespace quillory::platform
