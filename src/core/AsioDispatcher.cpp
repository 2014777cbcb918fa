#if defined(__SANITIZE_THREAD__)
// Asio's reference counts use fences, which the thread sanitizer cannot model; the compiler says so for every one.
#pragma GCC diagnostic ignored "-Wtsan"
#endif

#include "core/AsioDispatcher.h"
#include "core/EndOfTurnObservers.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quillory {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

thread_local const Queue* currentQueue = nullptr;

struct CurrentQueueScope {
    explicit CurrentQueueScope(const Queue* queue) : previous(std::exchange(currentQueue, queue)) {}
    ~CurrentQueueScope() { currentQueue = previous; }
    CurrentQueueScope(const CurrentQueueScope&) = delete;
    CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;
    const Queue* previous;
};

struct TimerState;

// What a timer needs of its queue.
class TaskRunner {
public:
    virtual ~TaskRunner() = default;
    virtual void runTask(Task& task) = 0;
    virtual const asio::any_io_executor& executor() const = 0;
    // True when the timer must wait for menu tracking to end; the runner then fires it later.
    virtual bool holdWhileTracking(const std::shared_ptr<TimerState>&) { return false; }
};

struct TimerState {
    TimerState(std::shared_ptr<TaskRunner> r, Task t, TimerMode m, Duration i)
        : timer(r->executor()), runner(std::move(r)), task(std::move(t)), mode(m), interval(i) {}
    asio::steady_timer timer;
    std::shared_ptr<TaskRunner> runner;
    Task task;
    TimerMode mode;
    Duration interval; // zero for a one-shot timer
    TimerId id = 0;
    std::atomic<bool> cancelled{false};
};

// Every timer of one dispatcher, by id, so that any queue's cancel finds it from any thread.
class Timers {
public:
    TimerId add(std::shared_ptr<TaskRunner> runner, Duration delay, Task task, TimerMode mode, Duration interval) {
        auto state = std::make_shared<TimerState>(std::move(runner), std::move(task), mode, interval);
        state->id = nextId_++;
        {
            std::lock_guard lock(mutex_);
            timers_.emplace(state->id, state);
        }
        schedule(state, std::chrono::steady_clock::now() + std::max(delay, Duration::zero()));
        return state->id;
    }

    void cancel(TimerId id) {
        std::shared_ptr<TimerState> state;
        {
            std::lock_guard lock(mutex_);
            auto found = timers_.find(id);
            if (found == timers_.end()) return;
            state = found->second;
            timers_.erase(found);
        }
        state->cancelled = true;
        // The timer object belongs to its executor's thread; the flag already keeps the task from starting.
        asio::post(state->runner->executor(), [state] { state->timer.cancel(); });
    }

    void fire(const std::shared_ptr<TimerState>& state) {
        if (state->cancelled) return;
        if (state->mode == TimerMode::defaultOnly && state->runner->holdWhileTracking(state)) return;
        if (state->interval <= 0ns) {
            forget(state->id);
            state->runner->runTask(state->task);
            return;
        }
        state->runner->runTask(state->task);
        if (state->cancelled) return;
        // Keeps the cadence from the planned time, unless the tick came late (held, or a slow turn).
        schedule(state, std::max(state->timer.expiry() + state->interval, std::chrono::steady_clock::now()));
    }

    // Only once no thread runs the executors any more.
    void cancelAllForShutdown() {
        std::unordered_map<TimerId, std::shared_ptr<TimerState>> taken;
        {
            std::lock_guard lock(mutex_);
            taken.swap(timers_);
        }
        for (auto& entry : taken) {
            entry.second->cancelled = true;
            entry.second->timer.cancel();
        }
    }

private:
    void schedule(const std::shared_ptr<TimerState>& state, MonotonicTime due) {
        state->timer.expires_at(due);
        state->timer.async_wait([this, state](const boost::system::error_code& error) {
            if (error || state->cancelled) return;
            fire(state);
        });
    }
    void forget(TimerId id) {
        std::lock_guard lock(mutex_);
        timers_.erase(id);
    }

    std::mutex mutex_;
    std::unordered_map<TimerId, std::shared_ptr<TimerState>> timers_;
    std::atomic<TimerId> nextId_{1};
};

// A queue over an Asio executor. Tasks hold the queue alive until they have run.
template <class Base>
class AsioQueueOf : public Base, public TaskRunner, public std::enable_shared_from_this<AsioQueueOf<Base>> {
public:
    AsioQueueOf(Timers& timers, asio::any_io_executor executor) : timers_(timers), executor_(std::move(executor)) {}

    void post(Task task) override {
        asio::post(executor_, [self = this->shared_from_this(), task = std::move(task)]() mutable { self->runTask(task); });
    }
    TimerId postAfter(Duration delay, Task task, TimerMode mode) override {
        return timers_.add(this->shared_from_this(), delay, std::move(task), mode, 0ns);
    }
    void cancel(TimerId id) override { timers_.cancel(id); }
    bool isCurrent() const override { return currentQueue == this; }

    void runTask(Task& task) override {
        CurrentQueueScope scope(this);
        task();
    }
    const asio::any_io_executor& executor() const override { return executor_; }

protected:
    Timers& timers_;
    asio::any_io_executor executor_;
};

using AsioQueue = AsioQueueOf<Queue>;

class MainLoop final : public AsioQueueOf<RunLoop> {
public:
    MainLoop(Timers& timers, asio::io_context& io)
        : AsioQueueOf<RunLoop>(timers, io.get_executor()), io_(io), mainThread_(std::this_thread::get_id()) {}

    // By thread, so that start-up code before run() counts as on the main queue.
    bool isCurrent() const override { return std::this_thread::get_id() == mainThread_.load(); }

    Timer repeating(Duration interval, Task task, TimerMode mode) override {
        // A non-positive interval would spin; the floor mirrors the usual run-loop timer minimum.
        interval = std::max<Duration>(interval, 100us);
        const TimerId id = timers_.add(shared_from_this(), interval, std::move(task), mode, interval);
        return Timer([timers = &timers_, id] { timers->cancel(id); });
    }
    void addEndOfTurnObserver(Task observer) override { observers_.add(std::move(observer)); }
    void setTracking(bool tracking) override {
        std::vector<std::shared_ptr<TimerState>> released;
        {
            std::lock_guard lock(mutex_);
            tracking_ = tracking;
            if (!tracking) released.swap(held_);
        }
        for (auto& state : released) {
            asio::post(executor_, [timers = &timers_, state] { timers->fire(state); });
        }
    }
    bool holdWhileTracking(const std::shared_ptr<TimerState>& state) override {
        std::lock_guard lock(mutex_);
        if (!tracking_) return false;
        held_.push_back(state);
        return true;
    }
    void syncFrom(Task task) override {
        if (isCurrent()) {
            runTask(task);
            return;
        }
        postAndWait(*this, std::move(task));
    }
    void run() override {
        {
            std::lock_guard lock(mutex_);
            mainThread_ = std::this_thread::get_id();
            // A stop that came before run() still counts.
            if (stopRequested_) {
                stopRequested_ = false;
                return;
            }
            io_.restart();
        }
        io_.run();
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        io_.stop();
    }
    void runTask(Task& task) override {
        AsioQueueOf<RunLoop>::runTask(task);
        observers_.notify();
    }
    void clearHeld() {
        std::lock_guard lock(mutex_);
        held_.clear();
    }

private:
    asio::io_context& io_;
    std::atomic<std::thread::id> mainThread_;
    std::mutex mutex_;
    EndOfTurnObservers observers_;
    bool tracking_ = false;
    bool stopRequested_ = false;
    std::vector<std::shared_ptr<TimerState>> held_;
};

} // namespace

struct AsioDispatcher::Impl {
    explicit Impl(std::size_t workers) : pool(workers), workGuard(asio::make_work_guard(io)) {}

    asio::io_context io;
    asio::thread_pool pool;
    asio::executor_work_guard<asio::io_context::executor_type> workGuard;
    SystemClock systemClock;
    Timers timers;
    std::shared_ptr<MainLoop> main;
    std::array<std::shared_ptr<AsioQueue>, 4> globals;
    std::optional<asio::signal_set> signals;
};

AsioDispatcher::AsioDispatcher(std::size_t workerThreads) {
    if (workerThreads == 0) workerThreads = std::max(2u, std::thread::hardware_concurrency());
    impl_ = std::make_unique<Impl>(workerThreads);
    impl_->main = std::make_shared<MainLoop>(impl_->timers, impl_->io);
    for (auto& global : impl_->globals) global = std::make_shared<AsioQueue>(impl_->timers, impl_->pool.get_executor());
}

AsioDispatcher::~AsioDispatcher() {
    impl_->signals.reset();
    impl_->workGuard.reset();
    impl_->io.stop();
    // Background work already queued (the store's last write among it) still runs; timers do not.
    impl_->timers.cancelAllForShutdown();
    impl_->pool.join();
    impl_->main->clearHeld();
}

RunLoop& AsioDispatcher::mainQueue() { return *impl_->main; }

std::shared_ptr<Queue> AsioDispatcher::makeSerialQueue(std::string /*label*/) {
    return std::make_shared<AsioQueue>(impl_->timers, asio::make_strand(impl_->pool.get_executor()));
}

Queue& AsioDispatcher::globalQueue(Priority priority) {
    const auto index = std::min<std::size_t>(static_cast<std::size_t>(priority), impl_->globals.size() - 1);
    return *impl_->globals[index];
}

void AsioDispatcher::concurrentPerform(std::size_t n, std::function<void(std::size_t)> fn) {
    if (n == 0) return;
    if (n == 1 || impl_->pool.get_executor().running_in_this_thread()) {
        for (std::size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    struct Work {
        std::function<void(std::size_t)> fn;
        std::size_t n = 0;
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable allDone;
        std::size_t finished = 0;

        void drain() {
            for (std::size_t i = next++; i < n; i = next++) {
                fn(i);
                std::lock_guard lock(mutex);
                if (++finished == n) allDone.notify_all();
            }
        }
    };
    auto work = std::make_shared<Work>();
    work->fn = std::move(fn);
    work->n = n;
    const std::size_t helpers = std::min<std::size_t>(n - 1, std::max(1u, std::thread::hardware_concurrency()));
    // Helpers that start after the work is gone find nothing left and never touch fn.
    for (std::size_t h = 0; h < helpers; ++h) asio::post(impl_->pool, [work] { work->drain(); });
    work->drain();
    std::unique_lock lock(work->mutex);
    work->allDone.wait(lock, [&] { return work->finished == n; });
}

Clock& AsioDispatcher::clock() { return impl_->systemClock; }

void AsioDispatcher::stopOnSignals(std::initializer_list<int> signals) {
    impl_->signals.emplace(impl_->io);
    for (int signal : signals) impl_->signals->add(signal);
    impl_->signals->async_wait([main = impl_->main](const boost::system::error_code& error, int) {
        if (!error) main->stop();
    });
}

} // namespace quillory
