#pragma once

#include "platform/RandomSource.h"
#include "platform/Sealer.h"

namespace quillory::posix {

// RAND_bytes-backed randomness.
class OpenSslRandomSource final : public platform::RandomSource {
public:
    bool fill(std::span<std::uint8_t> out) override;
};

// OpenSSL 3 EVP AES-128-GCM. Stateless apart from the nonce source, so it may be shared across threads
// as long as the random source is thread-safe.
class OpenSslSealer final : public platform::Sealer {
public:
    explicit OpenSslSealer(platform::RandomSource& random) : random_(random) {}

    std::expected<platform::Bytes, platform::SealError> seal(Key key, std::span<const std::uint8_t> plain) override;
    std::expected<platform::Bytes, platform::SealError> open(Key key, std::span<const std::uint8_t> combined) override;
    std::expected<std::span<const std::uint8_t>, platform::SealError> openInPlace(
        Key key, std::span<std::uint8_t> combined) override;

private:
    platform::RandomSource& random_;
};

} // namespace quillory::posix
