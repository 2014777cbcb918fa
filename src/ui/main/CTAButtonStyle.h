#pragma once

#include "platform/ViewTree.h"

namespace quillory {

// The look of the call-to-action buttons: the label in white on a rounded fill of the brand colours (or the
// secondary greys), darker while hovered and darker still while pressed.
struct CTAButtonStyle {
    bool isFat = false;          // the large variant: more padding
    bool isHoveredOver = false;  // the pointer is over the button
    bool isSecondary = false;    // the grey variant instead of the brand colours

    // Pressed wins over hovered.
    platform::ColorName fill(bool isPressed) const;
    platform::EdgeInsets padding() const;
    // The button's look around its label: the label takes the style's font and white.
    platform::ViewNode makeBody(platform::ViewNode label, bool isPressed) const;
};

} // namespace quillory
