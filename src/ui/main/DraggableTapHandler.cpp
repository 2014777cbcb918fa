#include "ui/main/DraggableTapHandler.h"

namespace quillory {

platform::ViewNode draggableTapHandler(std::function<void()> action, std::string id) {
    platform::ViewNode layer{.kind = platform::ViewKind::tapThrough, .id = std::move(id)};
    layer.attrs.frame.maxWidth = platform::Frame::infinity;
    layer.attrs.frame.maxHeight = platform::Frame::infinity;
    layer.on.tap = std::move(action);
    return layer;
}

} // namespace quillory
