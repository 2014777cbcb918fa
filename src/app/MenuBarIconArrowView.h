#pragma once

#include "platform/ViewTree.h"

#include <functional>
#include <memory>
#include <string>

namespace quillory {

// The arrow that points at the tray icon: the image "menu-bar-icon-arrow", centred in all the room it is given,
// bouncing 15 points down and back up, 1 s each way, for as long as it is on screen.
class MenuBarIconArrowView {
public:
    static constexpr double bounce = 15;
    static constexpr platform::Animation animation{platform::AnimationCurve::easeInOut, 1.0, true};

    // `image` is the arrow's file, or its asset name; `setNeedsRender` asks the host for a render.
    MenuBarIconArrowView(std::string image, std::function<void()> setNeedsRender)
        : image_(std::move(image)), setNeedsRender_(std::move(setNeedsRender)) {}

    bool hasStartedAnimating() const { return *hasStartedAnimating_; }
    platform::ViewNode render() const;

private:
    std::string image_;
    std::function<void()> setNeedsRender_;
    // Shared with the render's appear handler, which flips it.
    std::shared_ptr<bool> hasStartedAnimating_ = std::make_shared<bool>(false);
};

} // namespace quillory
