#pragma once

#include "platform/VideoPlayers.h"
#include "platform/sim/SimVideoPlayer.h"

#include <string>
#include <vector>

namespace quillory::sim {

class SimVideoPlayers final : public platform::VideoPlayers {
public:
    std::shared_ptr<platform::VideoPlayer> create(platform::Path file) override;
    // Every player made, in order.
    const std::vector<std::shared_ptr<SimVideoPlayer>>& players() const { return players_; }

private:
    std::vector<std::shared_ptr<SimVideoPlayer>> players_;
};

} // namespace quillory::sim
