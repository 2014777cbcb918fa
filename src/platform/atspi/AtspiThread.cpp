#include "platform/atspi/AtspiThread.h"

#include <atspi/atspi.h>

namespace quillory::atspi {

std::unique_ptr<AtspiThread> AtspiThread::start(int callTimeoutMs) {
    std::unique_ptr<AtspiThread> self(new AtspiThread());
    self->context_ = g_main_context_new();
    self->loop_ = g_main_loop_new(self->context_, FALSE);
    std::promise<bool> connected;
    auto answer = connected.get_future();
    self->thread_ = std::thread([s = self.get(), &connected, callTimeoutMs] {
        g_main_context_push_thread_default(s->context_);
        const bool ok = atspi_init() >= 0 && atspi_get_a11y_bus() != nullptr;
        if (ok) {
            // Moves the bus connection off the default context, which belongs to the program's main loop.
            atspi_set_main_context(s->context_);
            atspi_set_timeout(callTimeoutMs, 4 * callTimeoutMs);
        }
        connected.set_value(ok);
        if (ok) g_main_loop_run(s->loop_);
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
    auto* box = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        box, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace quillory::atspi
