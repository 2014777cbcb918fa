#include "store/SealedData.h"

#include <algorithm>

namespace quillory {

std::string_view describe(SealedDataError error) {
    switch (error) {
    case SealedDataError::keyUnavailable: return "the sealing key is not configured";
    case SealedDataError::incorrectParameterSize: return "incorrectParameterSize";
    case SealedDataError::authenticationFailure: return "authenticationFailure";
    case SealedDataError::encryptionFailed: return "EncryptionError";
    }
    return "unknown";
}

const std::optional<SealedData::Key>& SealedData::encryptionKey() const {
    std::call_once(keyRead_, [this] {
        const auto config = bundle_.config();
        const auto* entry = config ? config->find(platform::configKey::encryptionKey) : nullptr;
        const auto* text = entry ? entry->get<std::string>() : nullptr;
        const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
        const bool usable =
            text && text->size() == platform::Sealer::keySize && std::all_of(text->begin(), text->end(), isAscii);
        if (!usable) {
            // The key itself never reaches the log, only whether it is usable.
            log_.log("Sealing key missing from the configuration or not 16 ASCII characters; "
                     "store and export files can be neither read nor written",
                     true);
            return;
        }
        Key key{};
        std::copy(text->begin(), text->end(), key.begin());
        key_ = key;
    });
    return key_;
}

std::expected<platform::Bytes, SealedDataError> SealedData::encrypt(std::span<const std::uint8_t> data) const {
    const auto& key = encryptionKey();
    if (!key) return std::unexpected(SealedDataError::keyUnavailable);
    auto sealed = sealer_.seal(*key, data);
    if (!sealed) return std::unexpected(SealedDataError::encryptionFailed);
    return std::move(*sealed);
}

namespace {

SealedDataError openFailure(platform::SealError error) {
    switch (error) {
    case platform::SealError::tooShort: return SealedDataError::incorrectParameterSize;
    case platform::SealError::authenticationFailed: return SealedDataError::authenticationFailure;
    case platform::SealError::sealingFailed: break;
    }
    return SealedDataError::authenticationFailure;
}

} // namespace

std::expected<platform::Bytes, SealedDataError> SealedData::openSealedData(std::span<const std::uint8_t> data) const {
    if (data.size() < platform::Sealer::overhead) return std::unexpected(SealedDataError::incorrectParameterSize);
    const auto& key = encryptionKey();
    if (!key) return std::unexpected(SealedDataError::keyUnavailable);
    auto opened = sealer_.open(*key, data);
    if (!opened) return std::unexpected(openFailure(opened.error()));
    return std::move(*opened);
}

std::expected<std::span<const std::uint8_t>, SealedDataError>
SealedData::openSealedDataInPlace(std::span<std::uint8_t> data) const {
    if (data.size() < platform::Sealer::overhead) return std::unexpected(SealedDataError::incorrectParameterSize);
    const auto& key = encryptionKey();
    if (!key) return std::unexpected(SealedDataError::keyUnavailable);
    auto opened = sealer_.openInPlace(*key, data);
    if (!opened) return std::unexpected(openFailure(opened.error()));
    return *opened;
}

} // namespace quillory
