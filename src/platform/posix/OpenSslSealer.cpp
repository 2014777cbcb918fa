#include "platform/posix/OpenSslSealer.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace quillory::posix {

using platform::Bytes;
using platform::SealError;

namespace {

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// EVP lengths are ints; larger inputs are processed in slices.
constexpr std::size_t maxSlice = INT_MAX / 2;

bool update(EVP_CIPHER_CTX* ctx, bool encrypting, std::span<const std::uint8_t> in, std::uint8_t* out) {
    std::size_t done = 0;
    while (done < in.size()) {
        const int slice = static_cast<int>(std::min(maxSlice, in.size() - done));
        int written = 0;
        const int ok = encrypting ? EVP_EncryptUpdate(ctx, out + done, &written, in.data() + done, slice)
                                  : EVP_DecryptUpdate(ctx, out + done, &written, in.data() + done, slice);
        if (ok != 1 || written != slice) return false;
        done += static_cast<std::size_t>(slice);
    }
    return true;
}

} // namespace

bool OpenSslRandomSource::fill(std::span<std::uint8_t> out) {
    if (out.empty()) return true;
    if (out.size() > static_cast<std::size_t>(INT_MAX)) return false;
    return RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

std::expected<Bytes, SealError> OpenSslSealer::seal(Key key, std::span<const std::uint8_t> plain) {
    Bytes out(nonceSize + plain.size() + tagSize);
    std::uint8_t* nonce = out.data();
    std::uint8_t* cipherText = out.data() + nonceSize;
    std::uint8_t* tag = cipherText + plain.size();
    if (!random_.fill({nonce, nonceSize})) return std::unexpected(SealError::sealingFailed);

    CipherContext ctx{EVP_CIPHER_CTX_new()};
    if (!ctx) return std::unexpected(SealError::sealingFailed);
    int finalLength = 0;
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonceSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
        !update(ctx.get(), true, plain, cipherText) ||
        EVP_EncryptFinal_ex(ctx.get(), tag, &finalLength) != 1 || finalLength != 0 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagSize), tag) != 1)
        return std::unexpected(SealError::sealingFailed);
    return out;
}

namespace {

// Checks the combined form and decrypts its cipher text into `out`: a buffer of its own, or the cipher text's own
// bytes (EVP decrypts in place, though not into bytes that only partly overlap its input).
std::expected<void, SealError> decrypt(platform::Sealer::Key key, std::span<const std::uint8_t> combined,
                                       std::uint8_t* out) {
    using platform::Sealer;
    const auto nonce = combined.first(Sealer::nonceSize);
    const auto cipherText = combined.subspan(Sealer::nonceSize, combined.size() - Sealer::overhead);
    // EVP wants a mutable tag buffer.
    std::uint8_t tag[Sealer::tagSize];
    std::copy(combined.end() - Sealer::tagSize, combined.end(), tag);

    CipherContext ctx{EVP_CIPHER_CTX_new()};
    if (!ctx) return std::unexpected(SealError::sealingFailed);
    int finalLength = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(Sealer::nonceSize), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1 ||
        !update(ctx.get(), false, cipherText, out) ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(Sealer::tagSize), tag) != 1)
        return std::unexpected(SealError::sealingFailed);
    if (EVP_DecryptFinal_ex(ctx.get(), out + cipherText.size(), &finalLength) != 1)
        return std::unexpected(SealError::authenticationFailed);
    return {};
}

} // namespace

std::expected<Bytes, SealError> OpenSslSealer::open(Key key, std::span<const std::uint8_t> combined) {
    if (combined.size() < overhead) return std::unexpected(SealError::tooShort);
    Bytes plain(combined.size() - overhead);
    if (auto done = decrypt(key, combined, plain.data()); !done) return std::unexpected(done.error());
    return plain;
}

std::expected<std::span<const std::uint8_t>, SealError> OpenSslSealer::openInPlace(Key key,
                                                                                  std::span<std::uint8_t> combined) {
    if (combined.size() < overhead) return std::unexpected(SealError::tooShort);
    const auto text = combined.subspan(nonceSize, combined.size() - overhead);
    if (auto done = decrypt(key, combined, text.data()); !done) return std::unexpected(done.error());
    return text;
}

} // namespace quillory::posix
