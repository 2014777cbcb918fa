#pragma once

// The stored form both click-target strategy types share: {"strategy": name} with the neighbour
// under "neighboringElement" for `neighborRelative`, and the bare name that earlier stores wrote
// for the cases without payload.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "core/Json.h"

namespace quillory::clickstrategy {

// `Strategy::kind` holds NeighborRelative first, then the cases without payload, named in order by
// `names`; `Strategy::plainCaseAt(i)` makes the case at variant index i.
template <class Strategy, std::size_t N>
json::Object encode(const Strategy& strategy, const std::array<std::string_view, N>& names) {
    json::ObjectWriter w;
    w.add("strategy", names[strategy.kind.index()]);
    if (auto* n = std::get_if<typename Strategy::NeighborRelative>(&strategy.kind))
        w.addValue("neighboringElement", json::Value(n->neighbor.toJson()));
    return w.take();
}

template <class Strategy, std::size_t N>
json::Result<Strategy> decode(const json::Value& v, const std::array<std::string_view, N>& names) {
    using Neighbor = decltype(std::declval<typename Strategy::NeighborRelative>().neighbor);
    const auto plainCase = [&](const std::string& name) -> json::Result<Strategy> {
        for (std::size_t i = 1; i < N; ++i)
            if (names[i] == name) return Strategy::plainCaseAt(i);
        return std::unexpected(json::invalid("Unrecognized ClickTargetStrategy strategy: " + name));
    };
    if (v.is_object()) {
        auto name = json::required<std::string>(v.get_object(), "strategy");
        if (!name) return std::unexpected(name.error());
        if (*name != names[0]) return plainCase(*name);
        auto neighbor = json::required<Neighbor>(v.get_object(), "neighboringElement");
        if (!neighbor) return std::unexpected(neighbor.error());
        return Strategy{typename Strategy::NeighborRelative{std::move(*neighbor)}};
    }
    if (v.is_string()) return plainCase(std::string(v.get_string()));
    return std::unexpected(json::typeMismatch("object or string", v));
}

// Neighbours compare by edge alone, and never equal a case without payload.
template <class Strategy> bool equal(const Strategy& a, const Strategy& b) {
    if (a.kind.index() != b.kind.index()) return false;
    if (auto* n = std::get_if<typename Strategy::NeighborRelative>(&a.kind))
        return n->neighbor.edge == std::get<typename Strategy::NeighborRelative>(b.kind).neighbor.edge;
    return true;
}

} // namespace quillory::clickstrategy
