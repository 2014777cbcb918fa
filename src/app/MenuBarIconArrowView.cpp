#include "app/MenuBarIconArrowView.h"

namespace quillory {

platform::ViewNode MenuBarIconArrowView::render() const {
    platform::ViewNode arrow{.kind = platform::ViewKind::image, .id = "arrow"};
    arrow.attrs.image = image_;
    // Moving the padding from below to above shifts the arrow down by the bounce and keeps its box the same size.
    arrow.attrs.padding = *hasStartedAnimating_ ? platform::EdgeInsets{bounce, 0, 0, 0} : platform::EdgeInsets{0, 0, bounce, 0};
    arrow.attrs.animation = animation;
    arrow.on.appear = [flag = hasStartedAnimating_, setNeedsRender = setNeedsRender_] {
        if (*flag) return;
        *flag = true;
        if (setNeedsRender) setNeedsRender();
    };

    platform::ViewNode root{.kind = platform::ViewKind::zstack, .id = "menuBarIconArrow"};
    root.attrs.frame.maxWidth = platform::Frame::infinity;
    root.attrs.frame.maxHeight = platform::Frame::infinity;
    root.children.push_back(std::move(arrow));
    return root;
}

} // namespace quillory
