#include "core/Uuid.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_hash.hpp>

namespace quillory {

Uuid Uuid::random() {
    // The generator is not thread-safe and costly to seed, so each thread keeps one.
    thread_local boost::uuids::random_generator generator;
    return Uuid(generator());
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
