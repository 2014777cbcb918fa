#include "ui/main/CTAButtonStyle.h"

#include "ui/main/ThemeColors.h"

namespace quillory {

platform::ColorName CTAButtonStyle::fill(bool isPressed) const {
    if (isPressed) return isSecondary ? themeColor::secondaryButtonPressed : themeColor::brandButtonPressed;
    if (isHoveredOver) return isSecondary ? themeColor::secondaryButtonHover : themeColor::brandButtonHover;
    return isSecondary ? themeColor::secondaryButton : themeColor::brand;
}

platform::EdgeInsets CTAButtonStyle::padding() const {
    const double horizontal = isFat ? 24 : 16;
    const double vertical = isFat ? 8 : 6.5;
    return {vertical, horizontal, vertical, horizontal};
}

platform::ViewNode CTAButtonStyle::makeBody(platform::ViewNode label, bool isPressed) const {
    label.attrs.font = platform::FontSpec{"Helvetica Neue Medium", 14};
    label.attrs.foreground = themeColor::white;
    platform::ViewNode body{.kind = platform::ViewKind::hstack};
    body.attrs.padding = padding();
    body.attrs.foreground = themeColor::white;
    body.attrs.background = fill(isPressed);
    body.attrs.cornerRadius = 4;
    body.attrs.shadow = platform::Shadow{.color = "black", .opacity = 0.25, .radius = 1, .x = 0, .y = 1};
    body.children.push_back(std::move(label));
    return body;
}

} // namespace quillory
