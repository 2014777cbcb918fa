#pragma once

#include "platform/Types.h"
#include "platform/ViewTree.h"

#include <functional>
#include <memory>

namespace quillory::platform {

// One video file in a view. It starts paused at the beginning; at the end it neither pauses nor rewinds, so a
// caller that loops seeks to zero from `onPlayedToEnd` and playback goes on from the start. Main thread only.
class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seekToZero() = 0;
    // Called on the main thread each time playback reaches the end; replaces an earlier handler.
    virtual void onPlayedToEnd(std::function<void()> handler) = 0;
    // Whether it was last told to play (also while it stands at the end).
    virtual bool isPlaying() const = 0;
};

// The controller of a video node: the toolkit shows its player's picture in the node's place.
class VideoNodeController : public RepresentableController {
public:
    // None: the node holds its place, empty.
    virtual const std::shared_ptr<VideoPlayer>& player() const = 0;
};

class VideoPlayers {
public:
    virtual ~VideoPlayers() = default;
    virtual std::shared_ptr<VideoPlayer> create(Path file) = 0;
};

} // namespace quillory::platform
