#include "elements/Edge.h"

#include <string>

namespace quillory {

std::optional<Edge> edgeFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<Edge>(raw);
}

json::Result<Edge> decodeEdge(const json::Value& v) {
    auto raw = json::decode<std::int8_t>(v);
    if (!raw) return std::unexpected(raw.error());
    if (auto edge = edgeFromRawValue(*raw)) return *edge;
    return std::unexpected(json::invalid("invalid raw value for Edge: " + std::to_string(*raw)));
}

std::string_view relativePositionPhrase(Edge edge) {
    switch (edge) {
    case Edge::top: return "below";
    case Edge::leading: return "right of";
    case Edge::bottom: return "above";
    case Edge::trailing: return "left of";
    }
    return "";
}

Point facingSideMidpoint(const Rect& f, Edge edge) {
    switch (edge) {
    case Edge::top: return {f.midX(), f.maxY()};
    case Edge::leading: return {f.maxX(), f.midY()};
    case Edge::bottom: return {f.midX(), f.minY()};
    case Edge::trailing: return {f.minX(), f.midY()};
    }
    return {f.midX(), f.midY()};
}

} // namespace quillory
