#include "ui/main/QuilloryMenu.h"

namespace quillory {

platform::ViewNode QuilloryMenu::render(std::string id) const {
    platform::ViewNode button;
    button.kind = platform::ViewKind::menuButton;
    button.id = std::move(id);
    button.attrs.text = textView;
    button.attrs.foreground = foregroundColor;
    button.attrs.buttonStyle = platform::ButtonStyle::borderless;
    button.on.tap = [menus = menus, view = view, content = content, height = height] {
        if (menus) menus->popUp(content, std::nullopt, Point{0, height}, view);
    };
    return button;
}

} // namespace quillory
