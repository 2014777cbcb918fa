#pragma once

#include "platform/ViewTree.h"

#include <functional>
#include <string>

namespace quillory {

// A transparent layer that runs the action on a click and lets the press through, so that what lies below (a
// list row's drag, the window's own handling) still sees it.
platform::ViewNode draggableTapHandler(std::function<void()> action, std::string id = {});

} // namespace quillory
