#pragma once

#include "core/Queue.h"
#include "core/Subscription.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace quillory::x11 {

// The dispatcher of the real desktop. The main queue is the GLib main loop of the default main context, so
// GTK and the accessibility bus deliver on it, and the X connections are sources on it; the serial and global
// queues and concurrentPerform are a thread pool's, as on the Asio dispatcher. Posts and timers may come from
// any thread. Construct it on the main thread; it must outlive every queue it hands out.
class GLibDispatcher final : public Dispatcher {
public:
    explicit GLibDispatcher(std::size_t workerThreads = 0);
    ~GLibDispatcher() override;
    GLibDispatcher(const GLibDispatcher&) = delete;
    GLibDispatcher& operator=(const GLibDispatcher&) = delete;

    RunLoop& mainQueue() override;
    std::shared_ptr<Queue> makeSerialQueue(std::string label) override;
    Queue& globalQueue(Priority priority) override;
    void concurrentPerform(std::size_t n, std::function<void(std::size_t)> fn) override;
    Clock& clock() override;

    // Calls `onReady` on the main queue whenever `fd` is readable, or `hasBuffered` says that input already
    // read from it waits in a client-side buffer (as Xlib's event queue does). Main queue only.
    Subscription watchReadable(int fd, std::function<bool()> hasBuffered, std::function<void()> onReady);
    // Stops the main loop on SIGINT or SIGTERM.
    void stopOnSignals();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillory::x11
