#pragma once

#include <string>

#include "core/Geometry.h"
#include "core/Json.h"
#include "elements/Edge.h"
#include "elements/ElementClickTarget.h"

namespace quillory {

// A labelled element found next to a clicked native element, by which the click can be found again.
struct NeighboringElement {
    Edge edge = Edge::top;
    ElementClickTarget elementClickTarget;
    Point windowRelativeCoordinate;
    Point neighborEdgeToNodeCenterOffset;

    // "the "Name" text field", "the button", or the bare text for roles without a noun.
    std::string neighborDescription(bool quoted) const;
    // "below the "Name" text field".
    std::string relativePositionDescription() const;

    json::Object toJson() const;
    static json::Result<NeighboringElement> fromJson(const json::Value& v);
};

} // namespace quillory
