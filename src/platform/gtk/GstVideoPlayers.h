#pragma once

#include "platform/VideoPlayers.h"
#include "platform/gtk/GstVideoPlayer.h"

namespace quillory::gtk {

class GstVideoPlayers final : public platform::VideoPlayers {
public:
    GstVideoPlayers();
    std::shared_ptr<platform::VideoPlayer> create(platform::Path file) override;
};

} // namespace quillory::gtk
