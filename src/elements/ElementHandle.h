#pragma once

#include "platform/AccessibilityTree.h"

namespace quillory {

// Marks a value as a handle on an element, native or in a web page, so the runner can hold both alike.
class ElementHandle {
public:
    virtual ~ElementHandle() = default;
};

// A handle on a native element, which always knows the window it lies in.
class AXUIElementHandle : public ElementHandle {
public:
    virtual platform::AXElement windowElement() const = 0;
};

} // namespace quillory
