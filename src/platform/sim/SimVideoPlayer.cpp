#include "platform/sim/SimVideoPlayer.h"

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

} // namespace quillory::sim
