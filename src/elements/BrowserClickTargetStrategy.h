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

// Which item of a list a web page click means. Deliberately without equality: callers test cases.
struct ListElementIdentifier {
    struct NthFromFirst {
        std::int64_t n;
    };
    struct NthFromLast {
        std::int64_t n;
    };
    struct First {};
    struct Last {};

    std::variant<NthFromFirst, NthFromLast, First, Last> kind = First{};

    static ListElementIdentifier nthFromFirst(std::int64_t n) { return {NthFromFirst{n}}; }
    static ListElementIdentifier nthFromLast(std::int64_t n) { return {NthFromLast{n}}; }
    static ListElementIdentifier first() { return {First{}}; }
    static ListElementIdentifier last() { return {Last{}}; }
    template <class Case> bool is() const { return std::holds_alternative<Case>(kind); }

    // "first", "last", "3rd", "2nd from last".
    std::string userVisibleDescription(const LocaleSettings& locale) const;

    json::Object toJson() const;
    static json::Result<ListElementIdentifier> fromJson(const json::Value& v);
};

// The number in the locale's ordinal words, else in plain decimal digits.
std::string ordinalString(std::int64_t n, const LocaleSettings& locale);

} // namespace quillory
