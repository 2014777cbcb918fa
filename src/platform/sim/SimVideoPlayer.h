#pragma once

#include "platform/VideoPlayers.h"

#include <string>
#include <vector>

namespace quillory::sim {

// A video that plays in no time: the test says when it reaches its end.
class SimVideoPlayer final : public platform::VideoPlayer {
public:
    explicit SimVideoPlayer(platform::Path file) : file_(std::move(file)) {}

    void play() override;
    void pause() override;
    void seekToZero() override;
    void onPlayedToEnd(std::function<void()> handler) override { onEnd_ = std::move(handler); }
    bool isPlaying() const override { return playing_; }

    // Playback reaches the end: the play-to-end handler runs. Only a playing video gets there.
    void finish();

    const platform::Path& file() const { return file_; }
    // "play", "pause", "seekToZero" and "end", in order.
    const std::vector<std::string>& log() const { return log_; }

private:
    platform::Path file_;
    bool playing_ = false;
    std::function<void()> onEnd_;
    std::vector<std::string> log_;
};

} // namespace quillory::sim
