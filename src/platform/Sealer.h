#pragma once

#include "platform/Types.h"

#include <algorithm>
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
    // The same, with the text written over `combined` itself, so that a large file is held once: the text is the
    // part of `combined` returned. After a failure `combined` holds neither the sealed bytes nor the text.
    virtual std::expected<std::span<const std::uint8_t>, SealError> openInPlace(Key key,
                                                                               std::span<std::uint8_t> combined) {
        auto plain = open(key, combined);
        if (!plain) return std::unexpected(plain.error());
        std::ranges::copy(*plain, combined.begin());
        return combined.first(plain->size());
    }
};

} // namespace quillory::platform
