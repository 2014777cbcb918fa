#include "input/ApplicationActivator.h"

#include "core/UniqueID.h"
#include "input/AXUIElement.h"
#include "errors/RunErrors.h"

#include <utility>
#include <vector>

namespace quillory {

using platform::AXElement;
using platform::RunningApp;

struct ApplicationActivator::Request {
    RunningApp application;
    std::int64_t id = 0;
    Resolver<void> resolver;
    std::optional<platform::ObserverId> observer;
    bool cancelled = false;
    // Checking the frontmost application after a notification that came before the application was in front.
    bool rechecking = false;
};

struct ApplicationActivator::State {
    std::map<std::int64_t, std::shared_ptr<Request>> activationObservers;
};

namespace {

Failure couldntBeActivated(const RunningApp& application) {
    return Failure::of(UserResolvableError{resolvable::ApplicationCouldntBeActivatedError{application}});
}

// Two applications without a bundle identifier count as the same one.
bool sameBundle(const std::optional<RunningApp>& frontmost, const RunningApp& application) {
    return frontmost && frontmost->bundleId == application.bundleId;
}

} // namespace

ApplicationActivator::ApplicationActivator(Services services)
    : services_(services), state_(std::make_shared<State>()) {}

ApplicationActivator::~ApplicationActivator() {
    for (auto& [id, request] : state_->activationObservers)
        if (request->observer) services_.accessibility.removeObserver(*request->observer);
}

std::size_t ApplicationActivator::activationObserverCount() const { return state_->activationObservers.size(); }

ActivationRequest ApplicationActivator::activateAndWait(const RunningApp& application) {
    auto frontmost = services_.workspace.frontmostApplication();
    if (!frontmost || sameBundle(frontmost, application)) return {Promise<void>::fulfilled(), [] {}};

    const AXElement element = services_.accessibility.application(application.pid);
    if (!element) return {Promise<void>::rejected(couldntBeActivated(application)), [] {}};

    auto [promise, resolver] = Promise<void>::pending();
    auto request = std::make_shared<Request>(Request{application, nextUniqueID(), resolver, std::nullopt});

    std::weak_ptr<State> weakState = state_;
    auto observer = services_.accessibility.createObserver(
        application.pid, [this, weakState, id = request->id](AXElement, std::string) {
            if (weakState.lock()) handleActivationNotification(id);
        });
    bool observed = false;
    if (observer) {
        if (services_.accessibility.addNotification(*observer, element, "AXApplicationActivated")) {
            request->observer = *observer;
            observed = true;
        } else {
            services_.accessibility.removeObserver(*observer);
        }
    }

    if (observed) state_->activationObservers.emplace(request->id, request);
    services_.workspace.activate(application.pid, true);
    // Without a notification to wait for, the frontmost application is watched instead, for a bounded time.
    if (!observed) {
        services_.mainQueue.postAfter(frontmostPollInterval, [this, weakState, request] {
            if (weakState.lock()) pollFrontmost(request, frontmostPollCount - 1);
        });
    }
    // The request is held weakly: a cancel kept after the outcome must not keep it, nor the activator, alive.
    std::weak_ptr<Request> weakRequest = request;
    return {promise, [this, weakState, weakRequest] {
                auto waiting = weakRequest.lock();
                if (waiting && weakState.lock()) cancel(waiting);
            }};
}

void ApplicationActivator::cancel(const std::shared_ptr<Request>& request) {
    request->cancelled = true;
    auto it = state_->activationObservers.find(request->id);
    if (it == state_->activationObservers.end()) return;
    if (request->observer) services_.accessibility.removeObserver(*request->observer);
    state_->activationObservers.erase(it);
}

void ApplicationActivator::handleActivationNotification(std::int64_t requestID) {
    auto it = state_->activationObservers.find(requestID);
    if (it == state_->activationObservers.end()) return;
    auto request = it->second;
    auto frontmost = services_.workspace.frontmostApplication();
    if (!sameBundle(frontmost, request->application)) {
        activateAgain(*request);
        // A desktop may report the activation before its window manager names the new frontmost application, and
        // then sends no second notification: the frontmost application is checked for a while as well.
        if (!request->rechecking) {
            request->rechecking = true;
            recheckFrontmost(requestID, frontmostPollCount);
        }
        return;
    }
    if (request->observer) services_.accessibility.removeObserver(*request->observer);
    state_->activationObservers.erase(it);
    fulfilWhenAWindowIsVisible(*frontmost, request->resolver);
}

void ApplicationActivator::recheckFrontmost(std::int64_t requestID, int checksLeft) {
    std::weak_ptr<State> weakState = state_;
    services_.mainQueue.postAfter(frontmostPollInterval, [this, weakState, requestID, checksLeft] {
        if (!weakState.lock()) return;
        auto it = state_->activationObservers.find(requestID);
        if (it == state_->activationObservers.end()) return;
        auto request = it->second;
        auto frontmost = services_.workspace.frontmostApplication();
        if (sameBundle(frontmost, request->application)) {
            if (request->observer) services_.accessibility.removeObserver(*request->observer);
            state_->activationObservers.erase(it);
            fulfilWhenAWindowIsVisible(*frontmost, request->resolver);
        } else if (checksLeft > 1) {
            recheckFrontmost(requestID, checksLeft - 1);
        } else {
            // Still waiting for the notification, as before.
            request->rechecking = false;
        }
    });
}

void ApplicationActivator::activateAgain(const Request& request) {
    services_.workspace.activate(request.application.pid, true);
}

void ApplicationActivator::pollFrontmost(std::shared_ptr<Request> request, int checksLeft) {
    if (request->cancelled) return;
    auto frontmost = services_.workspace.frontmostApplication();
    if (sameBundle(frontmost, request->application)) {
        fulfilWhenAWindowIsVisible(*frontmost, request->resolver);
        return;
    }
    if (checksLeft <= 0) {
        request->resolver.reject(couldntBeActivated(request->application));
        return;
    }
    std::weak_ptr<State> weakState = state_;
    services_.mainQueue.postAfter(frontmostPollInterval, [this, weakState, request, checksLeft] {
        if (weakState.lock()) pollFrontmost(request, checksLeft - 1);
    });
}

void ApplicationActivator::fulfilWhenAWindowIsVisible(const RunningApp& frontmost, const Resolver<void>& resolver) {
    auto& tree = services_.accessibility;
    const auto windows = AXUIElement::windows(tree, tree.application(frontmost.pid));
    for (const auto& window : windows) {
        if (AXUIElement::boolAttribute(tree, window, "AXMinimized") != true) {
            resolver.fulfill();
            return;
        }
    }
    if (windows.empty()) {
        resolver.fulfill();
        return;
    }
    (void)tree.performAction(windows.front(), "AXRaise");
    services_.mainQueue.postAfter(raisedWindowSettleTime, [resolver] { resolver.fulfill(); });
}

} // namespace quillory
