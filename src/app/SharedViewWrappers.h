#pragma once

#include "platform/Bundle.h"
#include "platform/VideoPlayers.h"
#include "platform/ViewTree.h"

#include <memory>
#include <optional>
#include <string>

namespace quillory {

// A file location shown as a path control: not editable, and a long path is shortened rather than widening its
// window. No location shows an empty control.
struct PathControlView {
    std::optional<platform::Path> url;
    std::string id = "pathControl";

    platform::ViewNode render() const;
};

// The looping demonstration clip, as a representable view's controller: the player is made with the view, paused
// at the start, and when playback reaches the end it goes back to the start and plays on.
class PlayerNSView final : public platform::VideoNodeController {
public:
    static constexpr const char* resourceName = "ax-permissions-demo";
    // The clip is VP9 in WebM, which the desktop's stock media plug-ins play.
    static constexpr const char* resourceExtension = "webm";

    PlayerNSView(platform::VideoPlayers& videos, const platform::Bundle& bundle);
    // None when the bundle lacks the clip.
    const std::shared_ptr<platform::VideoPlayer>& player() const override { return player_; }

private:
    std::shared_ptr<platform::VideoPlayer> player_;
};

// Shows the clip at 400 × 400. `isPlaying` true starts it; false never pauses a clip that plays.
struct VideoPlayerView {
    static constexpr Size size{400, 400};

    platform::VideoPlayers& videos;
    const platform::Bundle& bundle;
    bool isPlaying = false;
    std::string id = "videoPlayer";

    platform::ViewNode render() const;
};

} // namespace quillory
