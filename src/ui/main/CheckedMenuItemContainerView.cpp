#include "ui/main/CheckedMenuItemContainerView.h"

#include "ui/main/ThemeColors.h"

namespace quillory {

platform::ViewNode CheckedMenuItemContainerView::render() const {
    platform::ViewNode stack{.kind = platform::ViewKind::zstack, .id = id};
    stack.attrs.alignment = platform::Alignment::leading;
    if (isChecked) {
        platform::ViewNode mark{.kind = platform::ViewKind::image, .id = id.empty() ? std::string() : id + "/checkmark"};
        mark.attrs.image = "Checkmark";
        mark.attrs.foreground = isHoveredOver.get() ? themeColor::white : themeColor::primaryText;
        // Moved 15 points before the content, where menus draw their checkmarks.
        mark.attrs.padding.leading = -15;
        stack.children.push_back(std::move(mark));
    }
    if (content) stack.children.push_back(content());
    stack.on.hover = [hovered = isHoveredOver](bool inside) { hovered.set(inside); };
    return stack;
}

} // namespace quillory
