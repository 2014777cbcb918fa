#pragma once

#include <string_view>

namespace quillory::platform {

// System sounds by name.
class Sounds {
public:
    virtual ~Sounds() = default;
    // False when there is no sound of that name.
    virtual bool play(std::string_view name) = 0;
};

} // namespace quillory::platform
