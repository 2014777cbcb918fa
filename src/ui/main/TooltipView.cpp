#include "ui/main/TooltipView.h"

namespace quillory {

platform::ViewNode withToolTip(platform::ViewNode view, std::string toolTip) {
    platform::ViewNode overlay{.kind = platform::ViewKind::tooltip};
    if (!view.id.empty()) overlay.id = view.id + "/toolTip";
    overlay.attrs.tooltip = std::move(toolTip);
    overlay.children.push_back(std::move(view));
    return overlay;
}

} // namespace quillory
