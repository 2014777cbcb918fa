#include "platform/x11/GLibDispatcher.h"

#include "core/AsioDispatcher.h"
#include "core/EndOfTurnObservers.h"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quillory::x11 {

namespace {

class GLibMainLoop;

// A source that runs the tasks posted to the main queue, first in, first out.
struct TaskSource {
    GSource base;
    GLibMainLoop* loop;
};

// A source that watches one file descriptor and a client-side buffer in front of it.
struct FdSource {
    GSource base;
    gpointer tag;
    std::function<bool()>* hasBuffered;
    std::function<void()>* onReady;
};

struct TimerEntry {
    Task task;
    TimerMode mode;
    bool repeating;
    GSource* source = nullptr;
    bool held = false; // fired while menu tracking held it back
};

struct TimerRef {
    GLibMainLoop* loop;
    TimerId id;
};

class GLibMainLoop final : public RunLoop {
public:
    explicit GLibMainLoop(GMainContext* context)
        : context_(context), loop_(g_main_loop_new(context, FALSE)), mainThread_(std::this_thread::get_id()) {
        static GSourceFuncs funcs = {prepareTasks, checkTasks, dispatchTasks, nullptr, nullptr, nullptr};
        tasks_ = g_source_new(&funcs, sizeof(TaskSource));
        reinterpret_cast<TaskSource*>(tasks_)->loop = this;
        g_source_set_priority(tasks_, G_PRIORITY_DEFAULT);
        g_source_attach(tasks_, context_);
    }

    ~GLibMainLoop() override {
        std::unordered_map<TimerId, std::shared_ptr<TimerEntry>> timers;
        {
            std::lock_guard lock(mutex_);
            timers.swap(timers_);
        }
        for (auto& [id, entry] : timers) dropSource(*entry);
        g_source_destroy(tasks_);
        g_source_unref(tasks_);
        g_main_loop_unref(loop_);
    }

    void post(Task task) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }
        g_main_context_wakeup(context_);
    }

    TimerId postAfter(Duration delay, Task task, TimerMode mode) override { return addTimer(delay, std::move(task), mode, false); }

    void cancel(TimerId id) override {
        std::shared_ptr<TimerEntry> entry;
        {
            std::lock_guard lock(mutex_);
            auto found = timers_.find(id);
            if (found == timers_.end()) return;
            entry = found->second;
            timers_.erase(found);
        }
        dropSource(*entry);
    }

    // By thread, so that start-up code before run() counts as on the main queue.
    bool isCurrent() const override { return std::this_thread::get_id() == mainThread_.load(); }

    Timer repeating(Duration interval, Task task, TimerMode mode) override {
        const TimerId id = addTimer(std::max<Duration>(interval, std::chrono::milliseconds(1)), std::move(task), mode, true);
        return Timer([this, id] { cancel(id); });
    }

    void addEndOfTurnObserver(Task observer) override { observers_.add(std::move(observer)); }

    void setTracking(bool tracking) override {
        std::vector<TimerId> released;
        {
            std::lock_guard lock(mutex_);
            tracking_ = tracking;
            if (!tracking) released.swap(held_);
        }
        for (auto id : released) post([this, id] { fireHeld(id); });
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
        }
        g_main_loop_run(loop_);
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }

    void stop() override {
        std::lock_guard lock(mutex_);
        if (g_main_loop_is_running(loop_))
            g_main_loop_quit(loop_);
        else
            stopRequested_ = true;
    }

    void runTask(Task& task) {
        task();
        observers_.notify();
    }

    GMainContext* context() const { return context_; }

private:
    static gboolean prepareTasks(GSource* source, gint* timeout) {
        *timeout = -1;
        return checkTasks(source);
    }
    static gboolean checkTasks(GSource* source) {
        auto* self = reinterpret_cast<TaskSource*>(source)->loop;
        std::lock_guard lock(self->mutex_);
        return !self->queue_.empty();
    }
    static gboolean dispatchTasks(GSource* source, GSourceFunc, gpointer) {
        auto* self = reinterpret_cast<TaskSource*>(source)->loop;
        // Only what was queued when the turn began; later posts wait for the next turn, after other sources.
        std::deque<Task> batch;
        {
            std::lock_guard lock(self->mutex_);
            batch.swap(self->queue_);
        }
        for (auto& task : batch) self->runTask(task);
        return G_SOURCE_CONTINUE;
    }

    TimerId addTimer(Duration delay, Task task, TimerMode mode, bool repeating) {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero())).count();
        auto entry = std::make_shared<TimerEntry>(TimerEntry{std::move(task), mode, repeating});
        entry->source = g_timeout_source_new(static_cast<guint>(std::min<long long>(ms, G_MAXUINT)));
        TimerId id;
        {
            std::lock_guard lock(mutex_);
            id = nextTimer_++;
            timers_.emplace(id, entry);
        }
        g_source_set_callback(entry->source, fireTimer, new TimerRef{this, id}, [](gpointer ref) { delete static_cast<TimerRef*>(ref); });
        g_source_attach(entry->source, context_);
        return id;
    }

    static gboolean fireTimer(gpointer data) {
        auto* ref = static_cast<TimerRef*>(data);
        auto* self = ref->loop;
        std::shared_ptr<TimerEntry> entry;
        {
            std::lock_guard lock(self->mutex_);
            auto found = self->timers_.find(ref->id);
            if (found == self->timers_.end()) return G_SOURCE_REMOVE;
            entry = found->second;
            if (entry->mode == TimerMode::defaultOnly && self->tracking_) {
                if (!entry->held) self->held_.push_back(ref->id);
                entry->held = true;
                return entry->repeating ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            }
            if (!entry->repeating) self->timers_.erase(found);
        }
        auto task = entry->task;
        self->runTask(task);
        if (entry->repeating) return G_SOURCE_CONTINUE;
        g_source_unref(std::exchange(entry->source, nullptr));
        return G_SOURCE_REMOVE;
    }

    void fireHeld(TimerId id) {
        std::shared_ptr<TimerEntry> entry;
        {
            std::lock_guard lock(mutex_);
            auto found = timers_.find(id);
            if (found == timers_.end() || !found->second->held) return;
            entry = found->second;
            entry->held = false;
            if (!entry->repeating) timers_.erase(found);
        }
        if (!entry->repeating) dropSource(*entry);
        auto task = entry->task;
        runTask(task);
    }

    static void dropSource(TimerEntry& entry) {
        if (!entry.source) return;
        g_source_destroy(entry.source);
        g_source_unref(std::exchange(entry.source, nullptr));
    }

    GMainContext* context_;
    GMainLoop* loop_;
    GSource* tasks_;
    std::atomic<std::thread::id> mainThread_;
    std::mutex mutex_;
    std::deque<Task> queue_;
    std::unordered_map<TimerId, std::shared_ptr<TimerEntry>> timers_;
    TimerId nextTimer_ = 1;
    EndOfTurnObservers observers_;
    bool tracking_ = false;
    bool stopRequested_ = false;
    std::vector<TimerId> held_;
};

gboolean prepareFd(GSource* source, gint* timeout) {
    *timeout = -1;
    return (*reinterpret_cast<FdSource*>(source)->hasBuffered)();
}

gboolean checkFd(GSource* source) {
    auto* fd = reinterpret_cast<FdSource*>(source);
    return g_source_query_unix_fd(source, fd->tag) != 0 || (*fd->hasBuffered)();
}

gboolean dispatchFd(GSource* source, GSourceFunc, gpointer) {
    auto* fd = reinterpret_cast<FdSource*>(source);
    // A copy: the handler may end its own watch.
    auto onReady = *fd->onReady;
    onReady();
    return G_SOURCE_CONTINUE;
}

void finalizeFd(GSource* source) {
    auto* fd = reinterpret_cast<FdSource*>(source);
    delete fd->hasBuffered;
    delete fd->onReady;
}

gboolean stopOnSignal(gpointer loop) {
    static_cast<GLibMainLoop*>(loop)->stop();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs fdFuncs = {prepareFd, checkFd, dispatchFd, finalizeFd, nullptr, nullptr};

} // namespace

struct GLibDispatcher::Impl {
    explicit Impl(std::size_t workerThreads) : workers(workerThreads), main(std::make_shared<GLibMainLoop>(g_main_context_default())) {}
    AsioDispatcher workers; // its own main loop stays unused
    std::shared_ptr<GLibMainLoop> main;
    std::vector<guint> signalSources;
};

GLibDispatcher::GLibDispatcher(std::size_t workerThreads) : impl_(std::make_unique<Impl>(workerThreads)) {}

GLibDispatcher::~GLibDispatcher() {
    for (auto id : impl_->signalSources) g_source_remove(id);
}

RunLoop& GLibDispatcher::mainQueue() { return *impl_->main; }

std::shared_ptr<Queue> GLibDispatcher::makeSerialQueue(std::string label) { return impl_->workers.makeSerialQueue(std::move(label)); }

Queue& GLibDispatcher::globalQueue(Priority priority) { return impl_->workers.globalQueue(priority); }

void GLibDispatcher::concurrentPerform(std::size_t n, std::function<void(std::size_t)> fn) {
    impl_->workers.concurrentPerform(n, std::move(fn));
}

Clock& GLibDispatcher::clock() { return impl_->workers.clock(); }

Subscription GLibDispatcher::watchReadable(int fd, std::function<bool()> hasBuffered, std::function<void()> onReady) {
    GSource* source = g_source_new(&fdFuncs, sizeof(FdSource));
    auto* watch = reinterpret_cast<FdSource*>(source);
    watch->hasBuffered = new std::function<bool()>(hasBuffered ? std::move(hasBuffered) : [] { return false; });
    auto* main = impl_->main.get();
    watch->onReady = new std::function<void()>([main, onReady = std::move(onReady)]() mutable {
        Task task = onReady;
        main->runTask(task);
    });
    watch->tag = g_source_add_unix_fd(source, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
    g_source_attach(source, impl_->main->context());
    return Subscription([source] {
        g_source_destroy(source);
        g_source_unref(source);
    });
}

void GLibDispatcher::stopOnSignals() {
    for (int signal : {SIGINT, SIGTERM}) {
        impl_->signalSources.push_back(g_unix_signal_add(signal, stopOnSignal, impl_->main.get()));
    }
}

} // namespace quillory::x11
