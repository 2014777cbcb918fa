#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

namespace quillory::platform {

enum class SealError {
    tooShort,             // fewer bytes than nonce and tag together
    authenticationFailed, // wrong key, or the bytes were altered or truncated
    sealingFailed,        // the cipher or the nonce source failed
};

constexpr std::string_view name(SealError error) {
    switch (error) {
    case SealError::tooShort: return "tooShort";
    case SealError::authenticationFailed: return "authenticationFailed";
    case SealError::sealingFailed: return "sealingFailed";
    }
    return "unknown";
}

// AES-128-GCM in the combined form: nonce(12) ‖ ciphertext ‖ tag(16), no additional data.
class Sealer {
public:
    static constexpr std::size_t keySize = 16;
    static constexpr std::size_t nonceSize = 12;
    static constexpr std::size_t tagSize = 16;
    static constexpr std::size_t overhead = nonceSize + tagSize;

    using Key = std::span<const std::uint8_t, keySize>;

    virtual ~Sealer() = default;
    virtual std::expected<Bytes, SealError> seal(Key key, std::span<const std::uint8_t> plain) = 0;
    virtual std::expected<Bytes, SealError> open(Key key, std::span<const std::uint8_t> combined) = 0;
};

} // namespace quillory::platform
