#pragma once

#include "browser/BrowserEventListener.h"
#include "core/Queue.h"

#include <functional>
#include <memory>

namespace quillory {

// Hands every browser event, which arrives on a server thread, to `receive` of the recorder `self` points to, on
// `queue`; only a weak `self` is kept, and once the recorder is gone (`*self` null) the events are dropped there.
// Returns the unregistration.
template <class Recorder>
std::function<void()> receiveBrowserEventsOn(RunLoop& queue, BrowserEventListener& events,
                                             const std::shared_ptr<Recorder*>& self,
                                             void (Recorder::*receive)(const BrowserEventPtr&)) {
    const auto id = events.addCallback([self = std::weak_ptr(self), &queue, receive](const BrowserEventPtr& event) {
        queue.post([self, receive, event] {
            if (auto recorder = self.lock(); recorder && *recorder) ((*recorder)->*receive)(event);
        });
    });
    return [&events, id] { events.removeCallback(id); };
}

} // namespace quillory
