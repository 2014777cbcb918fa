#pragma once

#include "platform/atspi/AtspiBus.h"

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

// The thread that owns the connection to the accessibility bus: the connection is made here, with this thread's
// own main context as the default, so the bus's signals (the applications' events) are dispatched here and never
// on the program's main loop. Calls go out from whichever thread makes them.
class AtspiThread {
public:
    // Connects to the accessibility bus with a time-out of `callTimeoutMs` for every call into an application.
    static std::unique_ptr<AtspiThread> start(int callTimeoutMs);
    const AtspiBus& bus() const { return *bus_; }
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
    std::unique_ptr<AtspiBus> bus_;
    std::thread thread_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

} // namespace quillory::atspi
