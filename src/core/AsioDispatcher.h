#pragma once

#include "core/Clock.h"
#include "core/Queue.h"

#include <csignal>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace quillory {

// The production dispatcher. The main loop is an io_context run by whichever thread calls mainQueue().run()
// (the process's main thread); serial queues are strands over one thread pool, which the global queues share.
// Everything may be posted from any thread. It must outlive every queue it hands out.
class AsioDispatcher final : public Dispatcher {
public:
    // workerThreads 0 means one per hardware thread (at least two).
    explicit AsioDispatcher(std::size_t workerThreads = 0);
    ~AsioDispatcher() override;
    AsioDispatcher(const AsioDispatcher&) = delete;
    AsioDispatcher& operator=(const AsioDispatcher&) = delete;

    RunLoop& mainQueue() override;
    std::shared_ptr<Queue> makeSerialQueue(std::string label) override;
    Queue& globalQueue(Priority priority) override;
    // From a worker it runs inline, so nested calls cannot starve the pool; otherwise the caller helps the pool.
    void concurrentPerform(std::size_t n, std::function<void(std::size_t)> fn) override;
    Clock& clock() override;

    // Stops the main loop when one of these signals arrives.
    void stopOnSignals(std::initializer_list<int> signals = {SIGINT, SIGTERM});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillory
