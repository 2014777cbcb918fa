#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/Geometry.h"
#include "core/Json.h"

namespace quillory {

// The side of a clicked element on which a neighbour lies; stored as its raw value.
enum class Edge : std::int8_t {
    top = 0,
    leading = 1,
    bottom = 2,
    trailing = 3,
};

std::optional<Edge> edgeFromRawValue(std::int64_t raw);
inline std::int8_t rawValue(Edge edge) { return static_cast<std::int8_t>(edge); }
// The stored integer; any other number is an invalid raw value.
json::Result<Edge> decodeEdge(const json::Value& v);

// Where the click lies as seen from a neighbour on that edge: a neighbour on the top edge has
// the click "below" it.
std::string_view relativePositionPhrase(Edge edge);

// The middle of the side of a neighbour's frame that faces the clicked element, for a neighbour on `edge`.
Point facingSideMidpoint(const Rect& neighbourFrame, Edge edge);

} // namespace quillory
