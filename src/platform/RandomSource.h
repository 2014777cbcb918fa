#pragma once

#include <cstdint>
#include <span>

namespace quillory::platform {

// Cryptographic randomness; tests swap in fixed bytes to get golden output.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // False when the source could not supply the bytes; `out` is then unspecified.
    virtual bool fill(std::span<std::uint8_t> out) = 0;
};

} // namespace quillory::platform
