#include "ui/main/CTAButton.h"

#include "ui/main/CTAButtonStyle.h"

namespace quillory {

platform::ViewNode CTAButton::render(std::string id) const {
    platform::ViewNode button;
    button.kind = platform::ViewKind::button;
    button.id = std::move(id);
    button.attrs.buttonStyle = platform::ButtonStyle::plain;
    // The shared style draws the label, its insets and the fill; the button itself is that body.
    const CTAButtonStyle style{.isFat = isFat_, .isHoveredOver = *isHoveredOver_, .isSecondary = isSecondary_};
    auto body = style.makeBody(label_, false);
    button.attrs.padding = body.attrs.padding;
    button.attrs.background = body.attrs.background;
    button.attrs.foreground = body.attrs.foreground;
    button.attrs.cornerRadius = body.attrs.cornerRadius;
    button.attrs.shadow = body.attrs.shadow;
    button.attrs.font = body.children.front().attrs.font;
    if (label_.kind == platform::ViewKind::text) button.attrs.text = label_.attrs.text;
    button.children = std::move(body.children);
    button.on.tap = action_;
    button.on.hover = [hovered = isHoveredOver_, redraw = setNeedsRender_](bool inside) {
        if (*hovered == inside) return;
        *hovered = inside;
        if (redraw) redraw();
    };
    return button;
}

} // namespace quillory
