#pragma once

#include "model/EnumNames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillory {

// The window corner from which a relative click position is measured.
enum class Corner : std::uint8_t { topLeft, topRight, bottomLeft, bottomRight };

inline constexpr std::array<Corner, 4> allCorners{Corner::topLeft, Corner::topRight, Corner::bottomLeft,
                                                   Corner::bottomRight};

// A corner is used only for clicks closer to it than this many points (straight-line distance).
inline constexpr double maximumCornerDistance = 400.0;

std::string_view rawValue(Corner corner);
// Exact, case-sensitive: "BottomLeft" is no corner.
std::optional<Corner> cornerFromRawValue(std::string_view raw);

} // namespace quillory

namespace quillory::json {
template <> struct Codec<quillory::Corner> : quillory::RawValueCodec<quillory::Corner, &quillory::cornerFromRawValue> {};
} // namespace quillory::json
