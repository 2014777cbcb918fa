#pragma once

#include "platform/ViewTree.h"

#include <string>

namespace quillory {

// The view with a tool tip over it: the overlay takes the view's size and draws nothing of its own.
platform::ViewNode withToolTip(platform::ViewNode view, std::string toolTip);

} // namespace quillory
