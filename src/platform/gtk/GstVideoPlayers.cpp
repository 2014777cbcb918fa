#include "platform/gtk/GstVideoPlayers.h"

#include <gst/gst.h>

namespace quillory::gtk {

GstVideoPlayers::GstVideoPlayers() { gst_init(nullptr, nullptr); }

std::shared_ptr<platform::VideoPlayer> GstVideoPlayers::create(platform::Path file) {
    return std::make_shared<GstVideoPlayer>(file);
}

} // namespace quillory::gtk
