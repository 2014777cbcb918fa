#include "elements/NeighboringBrowserElement.h"

namespace quillory {

std::string NeighboringBrowserElement::relativePositionDescription() const {
    return std::string(relativePositionPhrase(edge)) + " " + handle->elementDescription(true, false);
}

json::Object NeighboringBrowserElement::toJson() const {
    return json::ObjectWriter()
        .add("edge", rawValue(edge))
        .addValue("handle", json::Value(handle->toJson()))
        .add("neighborEdgeToNodeCenterOffset", neighborEdgeToNodeCenterOffset)
        .take();
}

json::Result<NeighboringBrowserElement> NeighboringBrowserElement::fromJson(const json::Value& v) {
    json::ObjectReader r(v);
    NeighboringBrowserElement neighbor;
    neighbor.edge = r.required("edge", decodeEdge);
    neighbor.handle = r.required("handle", BrowserElementHandle::fromJson);
    neighbor.neighborEdgeToNodeCenterOffset = r.required<Point>("neighborEdgeToNodeCenterOffset");
    return r.finish([&] { return std::move(neighbor); });
}

json::Object NeighboringBrowserElement::dictionaryRepresentation() const {
    return json::ObjectWriter()
        .add("edge", rawValue(edge))
        .addValue("handle", json::Value(handle->dictionaryRepresentation()))
        .add("neighborEdgeToNodeCenterOffset", neighborEdgeToNodeCenterOffset)
        .take();
}

} // namespace quillory
