#pragma once

#include "core/Json.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// Stored enumerations keep their names in a table indexed by the case's value.
template <class E, std::size_t N> std::string_view enumName(const std::array<std::string_view, N>& names, E value) {
    auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : std::string_view{};
}

template <class E, std::size_t N>
std::optional<E> enumFromName(const std::array<std::string_view, N>& names, std::string_view name) {
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return static_cast<E>(it - names.begin());
}

// Every case of an enumeration whose cases are numbered 0 … N-1, in declaration order.
template <class E, std::size_t N> constexpr std::array<E, N> allCases() {
    std::array<E, N> cases{};
    for (std::size_t i = 0; i < N; ++i) cases[i] = static_cast<E>(i);
    return cases;
}

// The JSON form of a stored enumeration: its raw value as a text; an unknown text fails.
template <class E, auto parse> struct RawValueCodec {
    static json::Result<E> decode(const json::Value& value) {
        auto text = json::decode<std::string>(value);
        if (!text) return std::unexpected(text.error());
        auto parsed = parse(*text);
        if (!parsed) return std::unexpected(json::invalid("unknown value \"" + *text + "\""));
        return *parsed;
    }
    static json::Value encode(E value) { return json::encode(rawValue(value)); }
};

} // namespace quillory
