#pragma once

#include <string>

#include "elements/AccessibilityRole.h"
#include "elements/ElementHandle.h"

namespace quillory {

// The runner's live handle on a native element it found by attribute; never stored. Copies share
// the window element.
struct AttributeIdentifiedAXUIElementHandle : AXUIElementHandle {
    AttributeIdentifiedAXUIElementHandle(std::string attribute_, std::string value_, AccessibilityRole role_,
                                         platform::AXElement windowElement_)
        : attribute(std::move(attribute_)), value(std::move(value_)), role(role_), window(std::move(windowElement_)) {}

    std::string attribute;
    std::string value;
    AccessibilityRole role;
    platform::AXElement window;

    platform::AXElement windowElement() const override { return window; }
};

} // namespace quillory
