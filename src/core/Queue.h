#pragma once

#include "core/Clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace quillory {

using Task = std::function<void()>;
using TimerId = std::uint64_t;

// `defaultOnly` timers wait while the main loop is tracking a menu.
enum class TimerMode { common, defaultOnly };

enum class Priority { background, utility, defaultPriority, userInitiated };

// A first-in, first-out executor with timers.
class Queue {
public:
    virtual ~Queue() = default;
    virtual void post(Task task) = 0;
    virtual TimerId postAfter(Duration delay, Task task, TimerMode mode = TimerMode::common) = 0;
    // Cancelling a timer that already ran, or was cancelled, does nothing.
    virtual void cancel(TimerId id) = 0;
    virtual bool isCurrent() const = 0;
};

// Posts the task to the queue and waits until it has run; for callers on another thread than the queue's.
inline void postAndWait(Queue& queue, Task task) {
    std::promise<void> done;
    auto finished = done.get_future();
    queue.post([&task, &done] {
        task();
        done.set_value();
    });
    finished.wait();
}

// A repeating timer's handle. Copies share the timer; `invalidate` stops it for all of them.
class Timer {
public:
    Timer() = default;
    explicit Timer(std::function<void()> invalidator) : invalidator_(std::make_shared<std::function<void()>>(std::move(invalidator))) {}
    void invalidate() {
        if (invalidator_ && *invalidator_) {
            auto fn = std::move(*invalidator_);
            *invalidator_ = nullptr;
            fn();
        }
    }
    bool isValid() const { return invalidator_ && *invalidator_; }

private:
    std::shared_ptr<std::function<void()>> invalidator_;
};

// The main queue.
class RunLoop : public Queue {
public:
    virtual Timer repeating(Duration interval, Task task, TimerMode mode = TimerMode::common) = 0;
    // Runs after every task the loop runs (the undo manager closes its per-turn group here).
    virtual void addEndOfTurnObserver(Task observer) = 0;
    virtual void setTracking(bool tracking) = 0;
    // From another queue: runs the task on the main loop and waits for it.
    virtual void syncFrom(Task task) = 0;
    virtual void run() = 0;
    virtual void stop() = 0;
};

// Everything that decides on which thread and when code runs. One per process, or one per test.
class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    virtual RunLoop& mainQueue() = 0;
    virtual std::shared_ptr<Queue> makeSerialQueue(std::string label) = 0;
    virtual Queue& globalQueue(Priority priority) = 0;
    // Runs fn(0) … fn(n-1), possibly in parallel, and returns when all are done.
    virtual void concurrentPerform(std::size_t n, std::function<void(std::size_t)> fn) = 0;
    virtual Clock& clock() = 0;
};

} // namespace quillory
