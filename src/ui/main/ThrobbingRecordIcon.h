#pragma once

#include "platform/ViewTree.h"
#include "ui/main/ViewState.h"

#include <string>

namespace quillory {

// The pulsing red dot of the recording banner: a still dot, and over it a ring of the same colour that grows to
// two and a half times its size while fading out, every 1.5 s, starting again from the dot each time.
struct ThrobbingRecordIcon {
    static constexpr double diameter = 10;
    static constexpr double grownScale = 2.5;
    static constexpr double period = 1.5;

    // Set when the icon is shown; cleared when it leaves, so that it starts again from the still dot.
    ViewState<bool> hasStartedAnimating{false};
    std::string id = "throbbingRecordIcon";

    platform::ViewNode render() const;
};

} // namespace quillory
