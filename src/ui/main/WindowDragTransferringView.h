#pragma once

#include "platform/ViewTree.h"

#include <string>

namespace quillory {

// An area where a press moves the window instead of reaching the views below it; it takes all the room offered.
platform::ViewNode windowDragTransferringView(std::string id = {});

} // namespace quillory
