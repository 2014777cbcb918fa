#pragma once

#include "platform/Menus.h"
#include "platform/ViewTree.h"

#include <string>

namespace quillory {

// A compact drop-down menu control: a borderless label that opens its items under it. The label stands alone,
// as on current systems; `shouldHideArrow` is kept for callers that ask for it.
struct QuilloryMenu {
    platform::ColorName foregroundColor;
    bool shouldHideArrow = false;
    platform::Menu content;
    std::string textView;

    platform::Menus* menus = nullptr;
    platform::ViewRef view;
    // The control's height: the menu opens under it.
    double height = 20;

    platform::ViewNode render(std::string id) const;
};

} // namespace quillory
