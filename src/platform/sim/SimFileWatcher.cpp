#include "platform/sim/SimFileWatcher.h"

#include <atomic>
#include <memory>

namespace quillory::sim {

std::expected<Subscription, platform::IoError> SimFileWatcher::watch(const platform::Path& file, Queue& queue,
                                                                     std::function<void(std::uint32_t)> onChange) {
    auto target = SimFileSystem::normal(file);
    auto folder = target.parent_path();
    if (!target.has_filename()) return std::unexpected(platform::IoError::invalidArgument);
    if (!files_.exists(folder)) return std::unexpected(platform::IoError::notFound);
    if (!files_.isDirectory(folder)) return std::unexpected(platform::IoError::notADirectory);

    // Events already on their way are dropped once the watch is cancelled.
    auto alive = std::make_shared<std::atomic<bool>>(true);
    auto handler = std::make_shared<std::function<void(std::uint32_t)>>(std::move(onChange));
    auto listening = files_.onChange([=, &queue](const FileChange& change) {
        std::uint32_t events = 0;
        if (change.path == target) events = change.events;
        else if (change.path == folder && (change.events & platform::FileEvent::deleted)) events = platform::FileEvent::revoked;
        if (events == 0 || !alive->load()) return;
        queue.post([alive, handler, events] {
            if (alive->load()) (*handler)(events);
        });
    });
    return Subscription([alive, listening = std::make_shared<Subscription>(std::move(listening))] {
        alive->store(false);
        listening->cancel();
    });
}

} // namespace quillory::sim
