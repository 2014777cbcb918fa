#pragma once

#include "core/Clock.h"
#include "core/Queue.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quillory {

// The main loop, every other queue and both clocks on the test's thread, in virtual time. Nothing runs until the
// test calls advance(), runUntilIdle() or run(); serial and global queues share the loop's one stream of work, so a
// test sees one deterministic order. Posting and cancelling are safe from any thread.
class ManualRunLoop final : public RunLoop, public Dispatcher, public Clock {
public:
    struct PendingTimer {
        TimerId id = 0;
        Duration dueIn{};    // from now; negative for a defaultOnly timer held past its time while tracking
        Duration interval{}; // zero for a one-shot timer
        TimerMode mode = TimerMode::common;
    };

    // Starts at a fixed wall time so that dates in tests do not depend on the day they run.
    explicit ManualRunLoop(SystemTime wallStart = defaultWallStart());
    ~ManualRunLoop() override;
    ManualRunLoop(const ManualRunLoop&) = delete;
    ManualRunLoop& operator=(const ManualRunLoop&) = delete;

    static SystemTime defaultWallStart();

    // Runs everything due up to now + d in time order, first in first out at equal times, then stops exactly at
    // now + d. While an item runs the clocks read its due time.
    void advance(Duration d);
    // Runs what is ready now, including what those tasks post for now, without moving time.
    void runUntilIdle();
    std::vector<PendingTimer> pendingTimers() const;
    // Tasks posted and not yet run (timers excluded).
    std::size_t pendingTasks() const;
    void setWallTime(SystemTime t);
    MonotonicTime now() const;
    Duration elapsed() const;

    // Queue
    void post(Task task) override;
    TimerId postAfter(Duration delay, Task task, TimerMode mode = TimerMode::common) override;
    void cancel(TimerId id) override;
    bool isCurrent() const override;

    // RunLoop
    Timer repeating(Duration interval, Task task, TimerMode mode = TimerMode::common) override;
    void addEndOfTurnObserver(Task observer) override;
    void setTracking(bool tracking) override;
    bool isTracking() const;
    void syncFrom(Task task) override;
    // Runs until idle or until stop().
    void run() override;
    void stop() override;

    // Dispatcher
    RunLoop& mainQueue() override { return *this; }
    std::shared_ptr<Queue> makeSerialQueue(std::string label) override;
    Queue& globalQueue(Priority priority) override;
    void concurrentPerform(std::size_t n, std::function<void(std::size_t)> fn) override;
    Clock& clock() override { return *this; }

    // Clock
    SystemTime wallNow() const override;
    MonotonicTime monotonicNow() const override;

private:
    class ContextQueue;
    using ContextId = std::uint64_t; // which queue a task belongs to; 0 is the main loop
    struct Key {
        MonotonicTime due;
        std::uint64_t seq;
        auto operator<=>(const Key&) const = default;
    };
    struct Item {
        TimerId id = 0;
        Task task;
        ContextId context = 0;
        TimerMode mode = TimerMode::common;
        Duration interval{};
    };

    TimerId schedule(ContextId context, Duration delay, Task task, TimerMode mode, Duration interval, bool isTimer);
    // Runs the earliest runnable item due at or before `limit`; false when there is none.
    bool runOne(MonotonicTime limit);
    bool isContextCurrent(ContextId context) const;

    mutable std::mutex mutex_;
    std::map<Key, Item> items_; // timers
    // Plain posts are due when posted and time never goes back, so they stay in key order without a map.
    std::deque<std::pair<Key, Item>> ready_;
    std::unordered_map<TimerId, Key> keysById_;
    std::uint64_t nextSeq_ = 0;
    TimerId nextTimerId_ = 1;
    ContextId nextContext_ = 1;
    MonotonicTime monoStart_;
    MonotonicTime now_;
    SystemTime wallAtStart_;
    bool tracking_ = false;
    bool stopRequested_ = false;
    TimerId runningRepeatingId_ = 0;
    bool runningRepeatingCancelled_ = false;
    std::vector<Task> endOfTurnObservers_;

    std::thread::id owner_;
    ContextId current_ = 0;
    std::array<std::unique_ptr<ContextQueue>, 4> globalQueues_;
};

} // namespace quillory
