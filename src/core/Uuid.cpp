#include "core/Uuid.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_hash.hpp>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace quillory {

namespace {

// Drawing each UUID from the system's generator costs a system call, and loading a store makes one
// for every step, so random bytes are drawn in batches of the largest size getentropy gives.
class RandomBytes {
public:
    bool take(std::uint8_t* out, std::size_t count) {
        if (count > bytes_.size()) return false;
        if (bytes_.size() - used_ < count) {
            if (getentropy(bytes_.data(), bytes_.size()) != 0) return false;
            used_ = 0;
        }
        std::memcpy(out, bytes_.data() + used_, count);
        used_ += count;
        return true;
    }

private:
    std::array<std::uint8_t, 256> bytes_{};
    std::size_t used_ = bytes_.size();
};

} // namespace

Uuid Uuid::random() {
    thread_local RandomBytes pool;
    boost::uuids::uuid value{};
    if (!pool.take(value.data, sizeof value.data)) {
        thread_local boost::uuids::random_generator generator;
        return Uuid(generator());
    }
    // Version 4, variant 1.
    value.data[6] = static_cast<std::uint8_t>((value.data[6] & 0x0F) | 0x40);
    value.data[8] = static_cast<std::uint8_t>((value.data[8] & 0x3F) | 0x80);
    return Uuid(value);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    boost::uuids::uuid value{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        int v = hexValue(text[i]);
        if (v < 0) return std::nullopt;
        auto& byte = value.data[nibble / 2];
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? v << 4 : byte | v);
        ++nibble;
    }
    return Uuid(value);
}

std::string Uuid::string() const {
    const auto chars = text();
    return std::string(chars.data(), chars.size());
}

std::array<char, 36> Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 36> out;
    std::size_t at = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out[at++] = '-';
        out[at++] = digits[value_.data[i] >> 4];
        out[at++] = digits[value_.data[i] & 0x0F];
    }
    return out;
}

std::size_t Uuid::hash() const { return boost::uuids::hash_value(value_); }

} // namespace quillory
