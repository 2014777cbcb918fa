#include "elements/NeighboringElement.h"

#include "elements/ElementText.h"

namespace quillory {
namespace {

std::string_view nounOf(AccessibilityRole role) {
    switch (role) {
    case AccessibilityRole::button:
    case AccessibilityRole::menuButton:
    case AccessibilityRole::checkBox:
    case AccessibilityRole::radioButton:
    case AccessibilityRole::popUpButton: return "button";
    case AccessibilityRole::textField: return "text field";
    case AccessibilityRole::textArea: return "text area";
    default: return "";
    }
}

} // namespace

std::string NeighboringElement::neighborDescription(bool quoted) const {
    const std::string text = cleanedNativeElementText(elementClickTarget.attributeIdentifier.value);
    const std::string q = quotedIf(quoted, text);
    const std::string_view noun = nounOf(elementClickTarget.accessibilityRole);
    if (noun.empty()) return q;
    if (text.empty()) return "the " + std::string(noun);
    return "the " + q + " " + std::string(noun);
}

std::string NeighboringElement::relativePositionDescription() const {
    return std::string(relativePositionPhrase(edge)) + " " + neighborDescription(true);
}

} // namespace quillory

namespace quillory {

json::Object NeighboringElement::toJson() const {
    return json::ObjectWriter()
        .add("edge", rawValue(edge))
        .add("elementClickTarget", elementClickTarget)
        .add("windowRelativeCoordinate", windowRelativeCoordinate)
        .add("neighborEdgeToNodeCenterOffset", neighborEdgeToNodeCenterOffset)
        .take();
}

json::Result<NeighboringElement> NeighboringElement::fromJson(const json::Value& v) {
    json::ObjectReader r(v);
    NeighboringElement neighbor;
    neighbor.edge = r.required("edge", decodeEdge);
    neighbor.elementClickTarget = r.required<ElementClickTarget>("elementClickTarget");
    neighbor.windowRelativeCoordinate = r.required<Point>("windowRelativeCoordinate");
    neighbor.neighborEdgeToNodeCenterOffset = r.required<Point>("neighborEdgeToNodeCenterOffset");
    return r.finish([&] { return std::move(neighbor); });
}

} // namespace quillory
