#pragma once

#include "core/Promise.h"
#include "core/Queue.h"
#include "platform/AccessibilityTree.h"
#include "platform/Workspace.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quillory {

// An activation on its way: its outcome, and the operation that drops its table entry, its observer and its
// polling. Cancelling leaves the outcome pending for good; after the outcome it does nothing.
struct ActivationRequest {
    Promise<void> done;
    std::function<void()> cancel;
};

// Brings an application to the front and waits until it really is there. One per process: it owns the table of
// observers that keep the waiting requests alive. Main thread only.
class ApplicationActivator {
public:
    struct Services {
        platform::Workspace& workspace;
        platform::AccessibilityTree& accessibility;
        Queue& mainQueue;
    };

    // Where no activation observer can be made, the frontmost application is checked this often, this many times.
    static constexpr Duration frontmostPollInterval = std::chrono::milliseconds(100);
    static constexpr int frontmostPollCount = 50;
    // The wait after raising a minimized window, for its animation.
    static constexpr Duration raisedWindowSettleTime = std::chrono::milliseconds(550);

    explicit ApplicationActivator(Services services);
    ~ApplicationActivator();
    ApplicationActivator(const ApplicationActivator&) = delete;
    ApplicationActivator& operator=(const ApplicationActivator&) = delete;

    // Fulfilled once the application reports its activation while it is frontmost (after raising its first window
    // when every window is minimized). Rejected with `applicationCouldntBeActivatedError` when it has no
    // Accessibility element, or, without an observer, when it is not in front within 5 s. The observed path has no
    // time-out, so a caller that may give up must cancel.
    ActivationRequest activateAndWait(const platform::RunningApp& application);

    // The observer callback of a waiting request.
    void handleActivationNotification(std::int64_t requestID);

    // Waiting requests by id.
    std::size_t activationObserverCount() const;

private:
    struct Request;
    struct State;

    void activateAgain(const Request& request);
    void cancel(const std::shared_ptr<Request>& request);
    void fulfilWhenAWindowIsVisible(const platform::RunningApp& frontmost, const Resolver<void>& resolver);
    void pollFrontmost(std::shared_ptr<Request> request, int checksLeft);
    void recheckFrontmost(std::int64_t requestID, int checksLeft);

    Services services_;
    std::shared_ptr<State> state_;
};

} // namespace quillory
