#include "ui/main/ThrobbingRecordIcon.h"

#include "ui/main/ThemeColors.h"

namespace quillory {

namespace {

platform::ViewNode circle(std::string id, double size) {
    platform::ViewNode node{.kind = platform::ViewKind::vstack, .id = std::move(id)};
    node.attrs.background = themeColor::red;
    node.attrs.frame.width = size;
    node.attrs.frame.height = size;
    node.attrs.cornerRadius = size / 2;
    return node;
}

} // namespace

platform::ViewNode ThrobbingRecordIcon::render() const {
    const bool started = hasStartedAnimating.get();
    platform::ViewNode stack{.kind = platform::ViewKind::zstack, .id = id};
    stack.attrs.alignment = platform::Alignment::center;
    stack.attrs.frame.width = diameter * grownScale;
    stack.attrs.frame.height = diameter * grownScale;
    stack.children.push_back(circle(id + "/dot", diameter));
    auto ring = circle(id + "/ring", started ? diameter * grownScale : diameter);
    ring.attrs.opacity = started ? 0 : 1;
    // Repeats without reversing: each period starts again from the dot.
    ring.attrs.animation = platform::Animation{platform::AnimationCurve::easeInOut, period, true};
    stack.children.push_back(std::move(ring));
    stack.on.appear = [state = hasStartedAnimating] { state.set(true); };
    stack.on.disappear = [state = hasStartedAnimating] { state.set(false); };
    return stack;
}

} // namespace quillory
