#pragma once

#include <cstdint>

namespace quillory::platform {

// One of the program's own windows, as far as the services that attach to one (sheets) need it.
class Window {
public:
    virtual ~Window() = default;
    virtual std::int64_t windowNumber() const = 0;
};

} // namespace quillory::platform
