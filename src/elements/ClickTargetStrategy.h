#pragma once

#include <string_view>
#include <variant>

#include "core/Json.h"
#include "elements/NeighboringElement.h"

namespace quillory {

// How a recorded native click finds its target again.
struct ClickTargetStrategy {
    struct NeighborRelative {
        NeighboringElement neighbor;
    };
    struct Element {};
    // Like Element, but the title may begin with either word of its toggle pair.
    struct ToggleableWordElement {};
    struct ScreenRelative {};
    // The coordinate click.
    struct WindowRelative {};

    std::variant<NeighborRelative, Element, ToggleableWordElement, ScreenRelative, WindowRelative> kind;

    static ClickTargetStrategy neighborRelative(NeighboringElement n) { return {NeighborRelative{std::move(n)}}; }
    static ClickTargetStrategy element() { return {Element{}}; }
    static ClickTargetStrategy toggleableWordElement() { return {ToggleableWordElement{}}; }
    static ClickTargetStrategy screenRelative() { return {ScreenRelative{}}; }
    static ClickTargetStrategy windowRelative() { return {WindowRelative{}}; }
    static ClickTargetStrategy plainCaseAt(std::size_t variantIndex);

    template <class Case> bool is() const { return std::holds_alternative<Case>(kind); }
    const NeighboringElement* neighbor() const {
        auto* n = std::get_if<NeighborRelative>(&kind);
        return n ? &n->neighbor : nullptr;
    }
    std::string_view caseName() const;

    // Neighbour strategies are equal when their neighbours lie on the same edge.
    friend bool operator==(const ClickTargetStrategy& a, const ClickTargetStrategy& b);

    json::Object toJson() const;
    // Also reads the bare case name of earlier stores, for the cases without payload.
    static json::Result<ClickTargetStrategy> fromJson(const json::Value& v);
};

// Whether a menu path's last item must bear its recorded title or may show either toggle word.
enum class MenuItemClickTargetStrategy : std::uint8_t { exactMatch, toggleableWordSuffix };

std::string_view rawValue(MenuItemClickTargetStrategy strategy);

} // namespace quillory

template <> struct quillory::json::Codec<quillory::MenuItemClickTargetStrategy> {
    static Result<MenuItemClickTargetStrategy> decode(const Value& v);
    static Value encode(MenuItemClickTargetStrategy strategy);
};
