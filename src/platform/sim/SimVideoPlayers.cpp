#include "platform/sim/SimVideoPlayers.h"

namespace quillory::sim {

void SimVideoPlayer::play() {
    playing_ = true;
    log_.emplace_back("play");
}

void SimVideoPlayer::pause() {
    playing_ = false;
    log_.emplace_back("pause");
}

void SimVideoPlayer::seekToZero() { log_.emplace_back("seekToZero"); }

void SimVideoPlayer::finish() {
    if (!playing_) return;
    log_.emplace_back("end");
    // A copy: the handler may replace itself.
    if (auto handler = onEnd_) handler();
}

std::shared_ptr<platform::VideoPlayer> SimVideoPlayers::create(platform::Path file) {
    players_.push_back(std::make_shared<SimVideoPlayer>(std::move(file)));
    return players_.back();
}

} // namespace quillory::sim
