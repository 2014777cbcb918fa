#include "core/ManualRunLoop.h"

#include <algorithm>
#include <utility>

namespace quillory {

using namespace std::chrono_literals;

// A serial or global queue of the manual loop: its work goes into the loop's one stream, tagged with its context.
class ManualRunLoop::ContextQueue final : public Queue {
public:
    ContextQueue(ManualRunLoop& loop, ContextId context) : loop_(loop), context_(context) {}
    void post(Task task) override { loop_.schedule(context_, 0ns, std::move(task), TimerMode::common, 0ns, false); }
    TimerId postAfter(Duration delay, Task task, TimerMode mode) override {
        return loop_.schedule(context_, delay, std::move(task), mode, 0ns, true);
    }
    void cancel(TimerId id) override { loop_.cancel(id); }
    bool isCurrent() const override { return loop_.isContextCurrent(context_); }

private:
    ManualRunLoop& loop_;
    ContextId context_;
};

ManualRunLoop::ManualRunLoop(SystemTime wallStart)
    : monoStart_(MonotonicTime{} + 1h), now_(monoStart_), wallAtStart_(wallStart), owner_(std::this_thread::get_id()) {
    for (auto& queue : globalQueues_) {
        queue = std::make_unique<ContextQueue>(*this, nextContext_++);
    }
}

ManualRunLoop::~ManualRunLoop() = default;

SystemTime ManualRunLoop::defaultWallStart() {
    // 2024-01-01 00:00:00 UTC
    return SystemTime{std::chrono::seconds{1704067200}};
}

TimerId ManualRunLoop::schedule(ContextId context, Duration delay, Task task, TimerMode mode, Duration interval,
                                bool isTimer) {
    std::lock_guard lock(mutex_);
    if (!isTimer) {
        ready_.emplace_back(Key{now_, nextSeq_++}, Item{0, std::move(task), context, mode, interval});
        return 0;
    }
    const TimerId id = nextTimerId_++;
    const Key key{now_ + std::max(delay, Duration::zero()), nextSeq_++};
    items_.emplace(key, Item{id, std::move(task), context, mode, interval});
    keysById_.emplace(id, key);
    return id;
}

void ManualRunLoop::post(Task task) { schedule(0, 0ns, std::move(task), TimerMode::common, 0ns, false); }

TimerId ManualRunLoop::postAfter(Duration delay, Task task, TimerMode mode) {
    return schedule(0, delay, std::move(task), mode, 0ns, true);
}

void ManualRunLoop::cancel(TimerId id) {
    std::lock_guard lock(mutex_);
    if (auto found = keysById_.find(id); found != keysById_.end()) {
        items_.erase(found->second);
        keysById_.erase(found);
    } else if (id != 0 && id == runningRepeatingId_) {
        runningRepeatingCancelled_ = true;
    }
}

bool ManualRunLoop::isContextCurrent(ContextId context) const {
    if (std::this_thread::get_id() != owner_) return false;
    std::lock_guard lock(mutex_);
    return current_ == context;
}

bool ManualRunLoop::isCurrent() const { return isContextCurrent(0); }

Timer ManualRunLoop::repeating(Duration interval, Task task, TimerMode mode) {
    // A non-positive interval would spin advance() forever; the floor mirrors the usual run-loop timer minimum.
    interval = std::max<Duration>(interval, 100us);
    const TimerId id = schedule(0, interval, std::move(task), mode, interval, true);
    return Timer([this, id] { cancel(id); });
}

void ManualRunLoop::addEndOfTurnObserver(Task observer) {
    std::lock_guard lock(mutex_);
    endOfTurnObservers_.push_back(std::move(observer));
}

void ManualRunLoop::setTracking(bool tracking) {
    std::lock_guard lock(mutex_);
    tracking_ = tracking;
}

bool ManualRunLoop::isTracking() const {
    std::lock_guard lock(mutex_);
    return tracking_;
}

bool ManualRunLoop::runOne(MonotonicTime limit) {
    Item item;
    ContextId previous = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = items_.begin();
        while (it != items_.end() && it->first.due <= limit && tracking_ && it->second.mode == TimerMode::defaultOnly) {
            ++it;
        }
        const bool timerDue = it != items_.end() && it->first.due <= limit;
        const bool taskReady = !ready_.empty() && ready_.front().first.due <= limit;
        if (!timerDue && !taskReady) return false;
        if (taskReady && (!timerDue || ready_.front().first < it->first)) {
            now_ = std::max(now_, ready_.front().first.due);
            item = std::move(ready_.front().second);
            ready_.pop_front();
        } else {
            // A timer held back by tracking runs late; the clock never goes backwards.
            now_ = std::max(now_, it->first.due);
            item = std::move(it->second);
            keysById_.erase(item.id);
            items_.erase(it);
        }
        if (item.interval > 0ns) {
            runningRepeatingId_ = item.id;
            runningRepeatingCancelled_ = false;
        }
        previous = std::exchange(current_, item.context);
    }

    item.task();

    std::vector<Task> observers;
    {
        std::lock_guard lock(mutex_);
        current_ = previous;
        if (item.interval > 0ns) {
            runningRepeatingId_ = 0;
            if (!runningRepeatingCancelled_) {
                const Key key{now_ + item.interval, nextSeq_++};
                const TimerId id = item.id;
                keysById_.emplace(id, key);
                items_.emplace(key, std::move(item));
            }
        }
        observers = endOfTurnObservers_;
    }
    for (auto& observer : observers) observer();
    return true;
}

void ManualRunLoop::advance(Duration d) {
    MonotonicTime target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + std::max(d, Duration::zero());
    }
    while (runOne(target)) {
    }
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, target);
}

void ManualRunLoop::runUntilIdle() {
    while (runOne(now())) {
    }
}

void ManualRunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) break;
        }
        if (!runOne(now())) break;
    }
}

void ManualRunLoop::stop() {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
}

void ManualRunLoop::syncFrom(Task task) {
    // Inline: on one thread there is nothing to wait for, and the task still runs as a turn of the main loop.
    ContextId previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(current_, 0);
    }
    task();
    std::vector<Task> observers;
    {
        std::lock_guard lock(mutex_);
        current_ = previous;
        observers = endOfTurnObservers_;
    }
    for (auto& observer : observers) observer();
}

std::vector<ManualRunLoop::PendingTimer> ManualRunLoop::pendingTimers() const {
    std::lock_guard lock(mutex_);
    std::vector<PendingTimer> timers;
    for (const auto& [key, item] : items_) timers.push_back({item.id, key.due - now_, item.interval, item.mode});
    return timers;
}

std::size_t ManualRunLoop::pendingTasks() const {
    std::lock_guard lock(mutex_);
    return ready_.size();
}

void ManualRunLoop::setWallTime(SystemTime t) {
    std::lock_guard lock(mutex_);
    wallAtStart_ = t - std::chrono::duration_cast<SystemTime::duration>(now_ - monoStart_);
}

MonotonicTime ManualRunLoop::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

Duration ManualRunLoop::elapsed() const {
    std::lock_guard lock(mutex_);
    return now_ - monoStart_;
}

SystemTime ManualRunLoop::wallNow() const {
    std::lock_guard lock(mutex_);
    return wallAtStart_ + std::chrono::duration_cast<SystemTime::duration>(now_ - monoStart_);
}

MonotonicTime ManualRunLoop::monotonicNow() const { return now(); }

std::shared_ptr<Queue> ManualRunLoop::makeSerialQueue(std::string /*label*/) {
    ContextId context;
    {
        std::lock_guard lock(mutex_);
        context = nextContext_++;
    }
    return std::make_shared<ContextQueue>(*this, context);
}

Queue& ManualRunLoop::globalQueue(Priority priority) {
    const auto index = std::min<std::size_t>(static_cast<std::size_t>(priority), globalQueues_.size() - 1);
    return *globalQueues_[index];
}

void ManualRunLoop::concurrentPerform(std::size_t n, std::function<void(std::size_t)> fn) {
    for (std::size_t i = 0; i < n; ++i) fn(i);
}

} // namespace quillory
