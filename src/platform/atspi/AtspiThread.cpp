#include "platform/atspi/AtspiThread.h"

#include <glib.h>

namespace quillory::atspi {

std::unique_ptr<AtspiThread> AtspiThread::start(int callTimeoutMs) {
    std::unique_ptr<AtspiThread> self(new AtspiThread());
    self->context_ = g_main_context_new();
    self->loop_ = g_main_loop_new(self->context_, FALSE);
    std::promise<bool> connected;
    auto answer = connected.get_future();
    self->thread_ = std::thread([s = self.get(), &connected, callTimeoutMs] {
        g_main_context_push_thread_default(s->context_);
        s->bus_ = AtspiBus::connect(callTimeoutMs);
        const bool ok = s->bus_ != nullptr;
        connected.set_value(ok);
        if (ok) g_main_loop_run(s->loop_);
        // Closed on its own thread, where its signal subscriptions were dispatched.
        s->bus_.reset();
        g_main_context_pop_thread_default(s->context_);
    });
    if (!answer.get()) {
        self->thread_.join();
        return nullptr;
    }
    return self;
}
AtspiThread::~AtspiThread() {
    if (thread_.joinable()) {
        post([loop = loop_] { g_main_loop_quit(loop); });
        thread_.join();
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void AtspiThread::post(std::function<void()> work) {
    // The hand-off goes through a queue of our own under a mutex; the main context only wakes the thread.
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<AtspiThread*>(data);
            for (;;) {
                std::function<void()> next;
                {
                    std::lock_guard lock(self->mutex_);
                    if (self->queue_.empty()) break;
                    next = std::move(self->queue_.front());
                    self->queue_.pop_front();
                }
                next();
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

} // namespace quillory::atspi
