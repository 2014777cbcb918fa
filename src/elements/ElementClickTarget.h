#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Json.h"
#include "elements/AccessibilityRole.h"
#include "elements/AttributeIdentifier.h"
#include "elements/ListAncestorRoleType.h"

namespace quillory {

// The stored description of the native element a recorded click hit.
struct ElementClickTarget {
    AttributeIdentifier attributeIdentifier;
    AccessibilityRole accessibilityRole = AccessibilityRole::generic;
    std::optional<Size> elementSize;
    std::optional<AccessibilityRole> ancestorRole;  // `toolbar` when inside one
    ListAncestorRoleType listAncestorRoleType;
    std::optional<Point> offsetLocation;  // relative to the element frame's origin
    std::optional<std::string> placeholderValue;

    // What the runner searches for under the toggle-word strategy: both spellings of a title
    // that begins with a toggle word, else the recorded identifier alone.
    std::vector<AttributeIdentifier> candidateAttributeIdentifiers() const;
    // Names the target after a verb in a step title; begins with a space.
    std::string targetDescription() const;
    // Names a target whose text begins with a toggle word by both words; begins with a space.
    std::optional<std::string> toggleableWordDescription() const;

    json::Object toJson() const;
    static json::Result<ElementClickTarget> fromJson(const json::Value& v);
};

} // namespace quillory
