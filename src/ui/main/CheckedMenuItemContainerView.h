#pragma once

#include "platform/ViewTree.h"
#include "ui/main/ViewState.h"

#include <functional>
#include <string>

namespace quillory {

// A row of a drop-down menu: its content, with a checkmark in the margin before it when checked, white while the
// pointer is over the row (as the highlighted item of a menu) and the primary text colour otherwise.
struct CheckedMenuItemContainerView {
    bool isChecked = false;
    // Builds the row's content each time the row is drawn.
    std::function<platform::ViewNode()> content;
    ViewState<bool> isHoveredOver{false};
    std::string id;

    platform::ViewNode render() const;
};

} // namespace quillory
