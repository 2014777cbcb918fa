#include "platform/posix/PosixFileWatcher.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace quillory::posix {

using platform::FileEvent;
using platform::IoError;

namespace {

constexpr std::uint32_t watchMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_ONLYDIR;

std::uint32_t eventBits(std::uint32_t mask) {
    std::uint32_t bits = 0;
    if (mask & IN_CLOSE_WRITE) bits |= FileEvent::written;
    // Another file renamed onto the name: an atomic replacement.
    if (mask & IN_MOVED_TO) bits |= FileEvent::written | FileEvent::link;
    if (mask & IN_MOVED_FROM) bits |= FileEvent::renamed;
    if (mask & IN_DELETE) bits |= FileEvent::deleted;
    if (mask & IN_ATTRIB) bits |= FileEvent::attrib;
    if (mask & IN_DELETE_SELF) bits |= FileEvent::revoked;
    return bits;
}

struct Entry {
    std::uint64_t id;
    std::string name;
    Queue* queue;
    std::shared_ptr<std::function<void(std::uint32_t)>> onChange;
    std::shared_ptr<std::atomic<bool>> alive;
};

} // namespace

struct PosixFileWatcher::State {
    int inotify = -1;
    int stop = -1;  // an eventfd that wakes the reader to end
    std::mutex mutex;
    std::map<int, std::vector<Entry>> entries;  // by watch descriptor
    std::uint64_t nextId = 1;
    // Held by the reader while it posts, so that once cancel returns no post can reach a queue
    // that its owner is about to destroy. The reader itself, cancelling from a task that its
    // queue ran at once, already holds it.
    std::mutex dispatching;
    std::atomic<std::thread::id> readerThread;

    void cancel(std::uint64_t id) {
        std::unique_lock<std::mutex> dispatch;
        if (std::this_thread::get_id() != readerThread) dispatch = std::unique_lock(dispatching);
        std::lock_guard lock(mutex);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            auto& list = it->second;
            for (auto e = list.begin(); e != list.end(); ++e) {
                if (e->id != id) continue;
                e->alive->store(false);
                list.erase(e);
                if (list.empty()) {
                    inotify_rm_watch(inotify, it->first);
                    entries.erase(it);
                }
                return;
            }
        }
    }
};

PosixFileWatcher::PosixFileWatcher() : state_(std::make_shared<State>()) {
    state_->inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    state_->stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state_->inotify >= 0 && state_->stop >= 0) {
        reader_ = std::thread([this] { readLoop(); });
        state_->readerThread = reader_.get_id();
    }
}

PosixFileWatcher::~PosixFileWatcher() {
    if (reader_.joinable()) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(state_->stop, &one, sizeof one);
        reader_.join();
    }
    std::lock_guard lock(state_->mutex);
    for (auto& [wd, list] : state_->entries)
        for (auto& e : list) e.alive->store(false);
    state_->entries.clear();
    if (state_->inotify >= 0) ::close(state_->inotify);
    if (state_->stop >= 0) ::close(state_->stop);
    state_->inotify = state_->stop = -1;
}

std::expected<Subscription, IoError> PosixFileWatcher::watch(const platform::Path& file, Queue& queue,
                                                             std::function<void(std::uint32_t)> onChange) {
    if (!reader_.joinable()) return std::unexpected(IoError::other);
    if (!file.has_filename()) return std::unexpected(IoError::invalidArgument);
    auto folder = file.parent_path();
    if (folder.empty()) folder = ".";

    std::lock_guard lock(state_->mutex);
    int wd = inotify_add_watch(state_->inotify, folder.c_str(), watchMask);
    if (wd < 0) return std::unexpected(platform::ioErrorFromErrno(errno));
    auto id = state_->nextId++;
    state_->entries[wd].push_back(Entry{id, file.filename().string(), &queue,
                                        std::make_shared<std::function<void(std::uint32_t)>>(std::move(onChange)),
                                        std::make_shared<std::atomic<bool>>(true)});
    return Subscription([weak = std::weak_ptr<State>(state_), id] {
        if (auto state = weak.lock()) state->cancel(id);
    });
}

void PosixFileWatcher::readLoop() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        pollfd fds[2] = {{state_->inotify, POLLIN, 0}, {state_->stop, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        auto n = ::read(state_->inotify, buffer, sizeof buffer);
        if (n <= 0) continue;

        // Posted after the lock is released: a queue that runs tasks at once may cancel from inside.
        std::vector<std::pair<Queue*, Task>> posts;
        std::lock_guard dispatch(state_->dispatching);
        {
            std::lock_guard lock(state_->mutex);
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                auto found = state_->entries.find(event->wd);
                if (found == state_->entries.end()) continue;
                if (event->mask & IN_IGNORED) {
                    // The kernel dropped the watch (its folder is gone); the number may be handed out again.
                    state_->entries.erase(found);
                    continue;
                }
                auto bits = eventBits(event->mask);
                if (bits == 0) continue;
                std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
                for (auto& entry : found->second) {
                    if (!(event->mask & IN_DELETE_SELF) && name != entry.name) continue;
                    posts.emplace_back(entry.queue, [alive = entry.alive, onChange = entry.onChange, bits] {
                        if (alive->load()) (*onChange)(bits);
                    });
                }
            }
        }
        for (auto& [queue, task] : posts) queue->post(std::move(task));
    }
}

} // namespace quillory::posix
