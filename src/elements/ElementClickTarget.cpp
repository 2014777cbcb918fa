#include "elements/ElementClickTarget.h"

#include "elements/ToggleableWordPair.h"
#include "model/Localized.h"

namespace quillory {
namespace {

std::string inTheToolbarIf(const std::optional<AccessibilityRole>& ancestorRole) {
    return ancestorRole == AccessibilityRole::toolbar ? localized(" in the toolbar", "") : std::string();
}

} // namespace

std::vector<AttributeIdentifier> ElementClickTarget::candidateAttributeIdentifiers() const {
    if (accessibilityRole == AccessibilityRole::textArea) return {attributeIdentifier};
    const auto pair = toggleableWordPair(attributeIdentifier.value);
    if (!pair) return {attributeIdentifier};
    const std::string rest = textAfterToggleableWord(*pair, attributeIdentifier.value);
    return {{attributeIdentifier.attribute, pair->first + rest}, {attributeIdentifier.attribute, pair->second + rest}};
}

std::optional<std::string> ElementClickTarget::toggleableWordDescription() const {
    if (accessibilityRole == AccessibilityRole::textArea) return std::nullopt;
    const auto pair = toggleableWordPair(attributeIdentifier.value);
    if (!pair) return std::nullopt;
    return " " + toggleableWordLabel(*pair, attributeIdentifier.value) + inTheToolbarIf(ancestorRole);
}

std::string ElementClickTarget::targetDescription() const {
    std::string phrase;
    if (accessibilityRole == AccessibilityRole::textArea)
        phrase = localized(" on text area", "element target description");
    else if (attributeIdentifier.value == "close button")
        phrase = localized(" close", "element target description");
    else if (attributeIdentifier.value == "minimize button")
        phrase = localized(" minimize", "element target description");
    else
        phrase = " " + attributeIdentifier.value;
    return phrase + inTheToolbarIf(ancestorRole);
}

} // namespace quillory

namespace quillory {

json::Object ElementClickTarget::toJson() const {
    return json::ObjectWriter()
        .add("attributeIdentifier", attributeIdentifier)
        .add("accessibilityRole", accessibilityRole)
        .addIfPresent("elementSize", elementSize)
        .addIfPresent("ancestorRole", ancestorRole)
        .add("listAncestorRoleType", listAncestorRoleType)
        .addIfPresent("offsetLocation", offsetLocation)
        .addIfPresent("placeholderValue", placeholderValue)
        .take();
}

json::Result<ElementClickTarget> ElementClickTarget::fromJson(const json::Value& v) {
    json::ObjectReader r(v);
    ElementClickTarget target;
    target.attributeIdentifier = r.required<AttributeIdentifier>("attributeIdentifier");
    target.accessibilityRole = r.required<AccessibilityRole>("accessibilityRole");
    target.elementSize = r.lenient<Size>("elementSize");
    target.ancestorRole = r.lenient<AccessibilityRole>("ancestorRole");
    target.listAncestorRoleType = r.required<ListAncestorRoleType>("listAncestorRoleType");
    target.offsetLocation = r.lenient<Point>("offsetLocation");
    target.placeholderValue = r.lenient<std::string>("placeholderValue");
    return r.finish([&] { return std::move(target); });
}

} // namespace quillory
