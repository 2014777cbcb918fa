#pragma once

#include <string>

#include "core/Geometry.h"
#include "core/Json.h"
#include "elements/BrowserElementHandle.h"
#include "elements/Edge.h"

namespace quillory {

// An element the extension found next to a clicked web page element. Copies share the handle.
struct NeighboringBrowserElement {
    Edge edge = Edge::top;
    BrowserElementHandlePtr handle;
    Point neighborEdgeToNodeCenterOffset;

    // "left of "Save"": the edge's phrase and the handle's description, quoted, with all its lines.
    std::string relativePositionDescription() const;

    json::Object toJson() const;
    static json::Result<NeighboringBrowserElement> fromJson(const json::Value& v);
    // What requests to the extension carry; the handle goes as its own dictionary.
    json::Object dictionaryRepresentation() const;
};

} // namespace quillory
