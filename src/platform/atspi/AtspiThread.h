#pragma once

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace quillory::atspi {

// The one thread that talks to libatspi. The library keeps caches and dispatches its bus connection without
// locks, so every call into it runs here, on a main context of this thread's own, and callers on any other
// thread wait for their answer. Events from the bus are dispatched here as well.
class AtspiThread {
public:
    // Connects to the accessibility bus with a time-out of `callTimeoutMs` for every call into an application.
    static std::unique_ptr<AtspiThread> start(int callTimeoutMs);
    ~AtspiThread(); // stops the thread; calls still waiting are answered first
    AtspiThread(const AtspiThread&) = delete;
    AtspiThread& operator=(const AtspiThread&) = delete;

    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

    template <class F>
    std::invoke_result_t<F> run(F&& work) {
        using R = std::invoke_result_t<F>;
        if (isCurrent()) return work();
        std::packaged_task<R()> task(std::forward<F>(work));
        auto answer = task.get_future();
        post([&task] { task(); });
        return answer.get();
    }

private:
    AtspiThread() = default;
    void post(std::function<void()> work);

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

} // namespace quillory::atspi
