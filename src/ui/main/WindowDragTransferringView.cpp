#include "ui/main/WindowDragTransferringView.h"

namespace quillory {

platform::ViewNode windowDragTransferringView(std::string id) {
    platform::ViewNode area{.kind = platform::ViewKind::windowDragArea, .id = std::move(id)};
    area.attrs.frame.maxWidth = platform::Frame::infinity;
    area.attrs.frame.maxHeight = platform::Frame::infinity;
    return area;
}

} // namespace quillory
