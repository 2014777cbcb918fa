#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/Json.h"
#include "core/LocaleSettings.h"
#include "elements/NeighboringBrowserElement.h"

namespace quillory {

// How the extension finds a recorded web page click's element again.
struct BrowserClickTargetStrategy {
    struct NeighborRelative {
        NeighboringBrowserElement neighbor;
    };
    struct Element {};
    // The element's whole text, all its lines, identifies it.
    struct ElementFullText {};
    struct ToggleableWordElement {};
    // The item of the element's list that the step's ListElementIdentifier names.
    struct ListElement {};

    std::variant<NeighborRelative, Element, ElementFullText, ToggleableWordElement, ListElement> kind;

    static BrowserClickTargetStrategy neighborRelative(NeighboringBrowserElement n) {
        return {NeighborRelative{std::move(n)}};
    }
    static BrowserClickTargetStrategy element() { return {Element{}}; }
    static BrowserClickTargetStrategy elementFullText() { return {ElementFullText{}}; }
    static BrowserClickTargetStrategy toggleableWordElement() { return {ToggleableWordElement{}}; }
    static BrowserClickTargetStrategy listElement() { return {ListElement{}}; }
    static BrowserClickTargetStrategy plainCaseAt(std::size_t variantIndex);

    template <class Case> bool is() const { return std::holds_alternative<Case>(kind); }
    const NeighboringBrowserElement* neighbor() const {
        auto* n = std::get_if<NeighborRelative>(&kind);
        return n ? &n->neighbor : nullptr;
    }
    // The name the extension is sent.
    std::string_view caseName() const;

    // Neighbour strategies are equal when their neighbours lie on the same edge.
    friend bool operator==(const BrowserClickTargetStrategy& a, const BrowserClickTargetStrategy& b);

    json::Object toJson() const;
    // Also reads the bare case name of earlier stores, for the cases without payload.
    static json::Result<BrowserClickTargetStrategy> fromJson(const json::Value& v);
};

} // namespace quillory
