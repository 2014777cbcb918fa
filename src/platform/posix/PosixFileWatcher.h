#pragma once

#include "platform/FileWatcher.h"

#include <memory>
#include <thread>

namespace quillory::posix {

// inotify on each watched file's folder, filtered by the file's name. One reader thread per
// watcher serves all its watches and posts the events to each watch's queue.
class PosixFileWatcher final : public platform::FileWatcher {
public:
    PosixFileWatcher();
    ~PosixFileWatcher() override;
    PosixFileWatcher(const PosixFileWatcher&) = delete;
    PosixFileWatcher& operator=(const PosixFileWatcher&) = delete;

    std::expected<Subscription, platform::IoError> watch(const platform::Path& file, Queue& queue,
                                                         std::function<void(std::uint32_t)> onChange) override;

    struct State;

private:
    void readLoop();

    std::shared_ptr<State> state_;
    std::thread reader_;
};

} // namespace quillory::posix
