#pragma once

#include "platform/ViewTree.h"

#include <functional>
#include <memory>
#include <string>

namespace quillory {

// A call-to-action button: a label on the brand colour (or the quiet colours when secondary) that keeps track of
// the pointer hovering over it. A fat one has wider insets. The hover state lives with the button across renders.
class CTAButton {
public:
    CTAButton(std::function<void()> action, bool isSecondary, platform::ViewNode label, bool isFat = false,
              std::function<void()> setNeedsRender = {})
        : action_(std::move(action)), isSecondary_(isSecondary), label_(std::move(label)), isFat_(isFat),
          setNeedsRender_(std::move(setNeedsRender)) {}

    bool isHoveredOver() const { return *isHoveredOver_; }
    // Keeps the hover state in `state`, for a button that is made anew at every render of its owner.
    CTAButton& hoverStateIn(std::shared_ptr<bool> state) {
        if (state) isHoveredOver_ = std::move(state);
        return *this;
    }
    platform::ViewNode render(std::string id) const;

private:
    std::function<void()> action_;
    bool isSecondary_ = false;
    platform::ViewNode label_;
    bool isFat_ = false;
    std::function<void()> setNeedsRender_;
    std::shared_ptr<bool> isHoveredOver_ = std::make_shared<bool>(false);
};

inline CTAButton FatCTAButton(std::function<void()> action, bool isSecondary, platform::ViewNode label,
                              std::function<void()> setNeedsRender = {}) {
    return CTAButton(std::move(action), isSecondary, std::move(label), true, std::move(setNeedsRender));
}

} // namespace quillory
