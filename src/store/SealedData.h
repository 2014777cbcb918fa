#pragma once

#include "model/LogSink.h"
#include "platform/Bundle.h"
#include "platform/Sealer.h"

#include <array>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

namespace quillory {

// Sealing produced no combined form.
struct EncryptionError {};
// An opened export file held no export document.
struct DecryptionError {};

enum class SealedDataError {
    keyUnavailable,         // the bundle's configuration has no usable key
    incorrectParameterSize, // fewer than 28 bytes
    authenticationFailure,  // another key, or altered or truncated bytes
    encryptionFailed,
};

std::string_view describe(SealedDataError error);

// Seals and opens the store and export files under the one shared key. The key text is the
// `EncryptionKey` entry of the bundle's Config.plist, read once; it is never written anywhere.
// Thread-safe.
class SealedData {
public:
    using Key = std::array<std::uint8_t, platform::Sealer::keySize>;

    SealedData(const platform::Bundle& bundle, platform::Sealer& sealer, LogSink& log)
        : bundle_(bundle), sealer_(sealer), log_(log) {}

    // None when the entry is missing or is not 16 ASCII characters (logged once).
    const std::optional<Key>& encryptionKey() const;

    std::expected<platform::Bytes, SealedDataError> encrypt(std::span<const std::uint8_t> data) const;
    std::expected<platform::Bytes, SealedDataError> openSealedData(std::span<const std::uint8_t> data) const;
    // The same, opened over `data` itself (see `Sealer::openInPlace`); the text is the part of `data` returned.
    std::expected<std::span<const std::uint8_t>, SealedDataError> openSealedDataInPlace(std::span<std::uint8_t> data) const;

private:
    const platform::Bundle& bundle_;
    platform::Sealer& sealer_;
    LogSink& log_;
    mutable std::once_flag keyRead_;
    mutable std::optional<Key> key_;
};

} // namespace quillory
