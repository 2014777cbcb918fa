#include "platform/sim/SimVideoPlayers.h"

namespace quillory::sim {

std::shared_ptr<platform::VideoPlayer> SimVideoPlayers::create(platform::Path file) {
    players_.push_back(std::make_shared<SimVideoPlayer>(std::move(file)));
    return players_.back();
}

} // namespace quillory::sim
