#pragma once

#include "platform/FileWatcher.h"
#include "platform/sim/SimFileSystem.h"

namespace quillory::sim {

// Turns the changes of a SimFileSystem into watch events on the watcher's queue, by file name,
// as the real watcher does: a replaced file keeps being watched, and removing the folder ends
// the watch with `revoked`.
class SimFileWatcher final : public platform::FileWatcher {
public:
    explicit SimFileWatcher(SimFileSystem& files) : files_(files) {}

    std::expected<Subscription, platform::IoError> watch(const platform::Path& file, Queue& queue,
                                                         std::function<void(std::uint32_t)> onChange) override;

private:
    SimFileSystem& files_;
};

} // namespace quillory::sim
