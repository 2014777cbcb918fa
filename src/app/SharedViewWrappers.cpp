#include "app/SharedViewWrappers.h"

namespace quillory {

platform::ViewNode PathControlView::render() const {
    platform::ViewNode node{.kind = platform::ViewKind::pathControl, .id = id};
    node.attrs.value = url ? url->string() : std::string();
    return node;
}

PlayerNSView::PlayerNSView(platform::VideoPlayers& videos, const platform::Bundle& bundle) {
    const auto file = bundle.resource(resourceName, resourceExtension);
    if (!file) return;
    player_ = videos.create(*file);
    // The player stands still at the end; going back to the start makes it play on without a pause.
    player_->onPlayedToEnd([player = std::weak_ptr(player_)] {
        if (auto p = player.lock()) p->seekToZero();
    });
}

platform::ViewNode VideoPlayerView::render() const {
    platform::ViewNode node{.kind = platform::ViewKind::video, .id = id};
    node.attrs.value = bundle.resource(PlayerNSView::resourceName, PlayerNSView::resourceExtension)
                           .value_or(platform::Path())
                           .string();
    node.attrs.frame.width = size.width;
    node.attrs.frame.height = size.height;
    auto representable = std::make_shared<platform::Representable>();
    representable->make = [&videos = videos, &bundle = bundle]() -> std::unique_ptr<platform::RepresentableController> {
        return std::make_unique<PlayerNSView>(videos, bundle);
    };
    representable->update = [playing = isPlaying](platform::RepresentableController& controller) {
        auto& view = static_cast<PlayerNSView&>(controller);
        if (playing && view.player()) view.player()->play();
    };
    node.representable = std::move(representable);
    return node;
}

} // namespace quillory
