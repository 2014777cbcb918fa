#include "ui/main/CTAButton.h"

namespace quillory {

namespace {

// Stands in for the shared call-to-action style until the shared styles are in: white medium 14-point text,
// padded 16 by 6 (24 by 8 when fat), on a rounded brand rectangle that darkens under the pointer.
void applyCTAButtonStyle(platform::ViewNode& button, bool isFat, bool isHoveredOver, bool isSecondary) {
    auto& a = button.attrs;
    a.font = platform::FontSpec{"Helvetica Neue Medium", 14};
    a.foreground = "white";
    a.padding = isFat ? platform::EdgeInsets{8, 24, 8, 24} : platform::EdgeInsets{6, 16, 6, 16};
    a.cornerRadius = 4;
    if (isSecondary) a.background = isHoveredOver ? "lightBorder" : "selectedBackground";
    else a.background = isHoveredOver ? "brandButtonHover" : "brand";
}

} // namespace

platform::ViewNode CTAButton::render(std::string id) const {
    platform::ViewNode button;
    button.kind = platform::ViewKind::button;
    button.id = std::move(id);
    button.attrs.buttonStyle = platform::ButtonStyle::plain;
    button.children.push_back(label_);
    if (label_.kind == platform::ViewKind::text) button.attrs.text = label_.attrs.text;
    applyCTAButtonStyle(button, isFat_, *isHoveredOver_, isSecondary_);
    button.on.tap = action_;
    button.on.hover = [hovered = isHoveredOver_, redraw = setNeedsRender_](bool inside) {
        if (*hovered == inside) return;
        *hovered = inside;
        if (redraw) redraw();
    };
    return button;
}

} // namespace quillory
