#include "runner/MacroRunner.h"

#include "actions/WaitForPageLoadsAction.h"
#include "actions/SystemClickAction.h"
#include "core/Saturating.h"

#include <algorithm>
#include <cmath>

namespace quillory {

using namespace std::chrono_literals;

namespace {

Failure pageDidntLoad() { return Failure::of(UserResolvableError{resolvable::PageDidntLoadError{}}); }

std::string_view browserName(ExtensionSupportedBrowser browser) {
    return browser == ExtensionSupportedBrowser::firefox ? "Firefox" : "Chrome";
}

} // namespace

Promise<void> MacroRunner::waitBeforeAction(const std::shared_ptr<Action>& action, bool isFirstStep,
                                            ElementHandlePtr elementHandle) {
    switch (action->actionType()) {
    case ActionType::systemKeystroke:
    case ActionType::typedText:
    case ActionType::menuBarItemSelect:
    case ActionType::paste: return keystrokeStages(action, isFirstStep, std::move(elementHandle));
    case ActionType::dockItemClick:
    case ActionType::menuItemClick:
    case ActionType::activateApp:
    case ActionType::executeAppleScript:
    case ActionType::executeQuilloryMacro:
    case ActionType::cyborgWait:
    case ActionType::insertDate:
    case ActionType::executeAppleShortcut: return Promise<void>::fulfilled();
    case ActionType::browserMenuItemClick: return isFirstStep ? Promise<void>::fulfilled() : pause(100ms);
    case ActionType::systemClick: return systemClickStages(action, isFirstStep, std::move(elementHandle));
    case ActionType::waitForPageLoads: {
        auto step = std::dynamic_pointer_cast<WaitForPageLoadsAction>(action);
        if (!step || step->pageLoadURLsToWaitFor().empty()) return pause(100ms);
        return pageLoadStages(step, action, std::move(elementHandle));
    }
    case ActionType::browserClick:
    case ActionType::browserTypedText:
    case ActionType::browserKeystroke:
    case ActionType::newTabNavigation: return browserStages(action);
    case ActionType::manualWait:
        return pause(std::chrono::milliseconds(clampedStoredDurationMilliseconds(action->waitTime())));
    }
    return Promise<void>::rejected(Failure::of(
        UnexpectedRunError{"Unhandled action type: " + std::string(className(action->actionType()))}));
}

Promise<void> MacroRunner::keystrokeStages(const std::shared_ptr<Action>& action, bool isFirstStep,
                                           ElementHandlePtr elementHandle) {
    return ensureAppIsRunning(action)
        .recover(main_, [this, action](const Failure& failure) { return handleApplicationNotRunning(failure, action); })
        .then(main_, [this, action] { return bringAppToFront(action); })
        .then(main_, [this, action] { return waitForPendingPageLoads(action, 100, 100); })
        .then(main_, [this, isFirstStep] { return isFirstStep ? Promise<void>::fulfilled() : pause(100ms); })
        .recover(main_, [this, action, elementHandle](const Failure& failure) {
            return handlePageDidntLoad(failure, action, elementHandle, PageLoadRetryForm::keystrokeGroup);
        });
}

Promise<void> MacroRunner::systemClickStages(const std::shared_ptr<Action>& action, bool isFirstStep,
                                             ElementHandlePtr elementHandle) {
    return ensureAppIsRunning(action)
        .recover(main_, [this, action](const Failure& failure) { return handleApplicationNotRunning(failure, action); })
        .then(main_, [this, action] { return bringAppToFront(action); })
        .then(main_, [this, action, elementHandle, isFirstStep] {
            return prepareSystemClick(action, elementHandle, isFirstStep);
        });
}

Promise<void> MacroRunner::browserStages(const std::shared_ptr<Action>& action) {
    return ensureAppIsRunning(action)
        .then(main_, [this, action] { return bringAppToFront(action); })
        .then(main_, [this] { return pause(100ms); });
}

Promise<void> MacroRunner::pageLoadStages(const std::shared_ptr<WaitForPageLoadsAction>& step,
                                          const std::shared_ptr<Action>& action, ElementHandlePtr elementHandle) {
    const auto browser = services_.currentBrowser();
    return pause(20ms)
        .then(main_,
              [this, browser] {
                  auto request = services_.browserRequests.requestCurrentTabInfo(browser);
                  return abortable(request.response, request.cancel);
              })
        .then(main_,
              [this, step](const CurrentTabResponse& tab) {
                  auto [status, resolver] = Promise<PageLoadWaitStatus>::pending();
                  const auto tabID = tab.tabID;
                  waitForPageLoads(resolver, tabID,
                                   static_cast<std::int64_t>(step->pageLoadURLsToWaitFor().size()),
                                   step->pageLoadWaitTime());
                  // An abort drops the wait's callbacks, so nothing of it outlives the run.
                  return abortable(status, [this, tabID] {
                      tabIDContentLoadCallbacksMap.erase(tabID);
                      tabIDNavigationStartedCallbacksMap.erase(tabID);
                  });
              })
        .then(main_,
              [this, action, elementHandle](const PageLoadWaitStatus& status) -> Promise<void> {
                  switch (status) {
                  case PageLoadWaitStatus::success: return Promise<void>::fulfilled();
                  case PageLoadWaitStatus::pageDidntStartLoading:
                      return Promise<void>::rejected(Failure::of(
                          UnresolvableError{localized("the last action didn't start loading anything."), true}));
                  case PageLoadWaitStatus::pageDidntFinishLoading: break;
                  }
                  return askUser(UserResolvableError{resolvable::PageDidntLoadError{}}, action)
                      .then(main_, [this, action, elementHandle](const UserResolvableErrorResolution&) {
                          return waitBeforeAction(action, false, elementHandle);
                      });
              })
        .recover(main_, [this, browser](const Failure& failure) -> Promise<void> {
            auto* request = failure.as<BrowserRequestError>();
            if (!request || request->error != BrowserRequestErrorType::requestNotAcked)
                return Promise<void>::rejected(failure);
            auto name = browserName(browser);
            return Promise<void>::rejected(Failure::of(UnresolvableError{
                Localizer::fill(localized("the %@ Extension was disconnected. Refresh the page in %@ and run this macro again."),
                                name, name),
                true}));
        });
}

Promise<void> MacroRunner::waitForPendingPageLoads(const std::shared_ptr<Action>& action, std::int64_t attempts,
                                                   std::int64_t firstDelayMilliseconds) {
    auto app = action->app();
    if (!app || (app->bundleIdentifier != "com.google.Chrome" && app->bundleIdentifier != "org.mozilla.firefox"))
        return Promise<void>::fulfilled();
    if (isAborted) return Promise<void>::fulfilled();
    if (auto* wait = dynamic_cast<const WaitForPageLoadsAction*>(action.get()); wait && !wait->pageLoadURLsToWaitFor().empty())
        return Promise<void>::fulfilled();
    if (attempts <= 0) return Promise<void>::rejected(pageDidntLoad());
    return pause(std::chrono::milliseconds(firstDelayMilliseconds))
        .then(main_, [this] { return waitWhilePaused(); })
        .then(main_, [this, action, attempts]() -> Promise<void> {
            if (pendingPageLoadCount < 1) return Promise<void>::fulfilled();
            return pause(100ms).then(main_, [this, action, attempts]() -> Promise<void> {
                if (pendingPageLoadCount == 0) return Promise<void>::fulfilled();
                return waitForPendingPageLoads(action, attempts - 1, 0);
            });
        });
}

// --- Page loads of a tab -----------------------------------------------------------------------------------------

void MacroRunner::handleContentLoaded(std::int64_t tabID) {
    auto& count = tabIDToUnconsumedLoadCountMap[tabID];
    count = saturatingAdd<std::int64_t>(count, 1);
    tabIDHasUnconsumedNavigationStartsMap[tabID] = false;
    if (auto found = tabIDContentLoadCallbacksMap.find(tabID); found != tabIDContentLoadCallbacksMap.end()) {
        auto callback = found->second;
        callback();
    }
}

void MacroRunner::handleNavigationStarted(std::int64_t tabID) {
    tabIDHasUnconsumedNavigationStartsMap[tabID] = true;
    if (auto found = tabIDNavigationStartedCallbacksMap.find(tabID); found != tabIDNavigationStartedCallbacksMap.end()) {
        auto callback = found->second;
        callback();
    }
}

void MacroRunner::waitForPageLoads(Resolver<PageLoadWaitStatus> resolver, std::int64_t tabID, std::int64_t count,
                                   std::optional<std::uint64_t> pageLoadWaitTime) {
    if (auto found = tabIDToUnconsumedLoadCountMap.find(tabID);
        found != tabIDToUnconsumedLoadCountMap.end() && found->second >= count) {
        found->second -= count;
        resolver.fulfill(PageLoadWaitStatus::success);
        return;
    }
    struct Cells {
        bool started = false, finished = false;
    };
    auto cells = std::make_shared<Cells>();
    if (tabIDHasUnconsumedNavigationStartsMap[tabID]) {
        cells->started = true;
        tabIDHasUnconsumedNavigationStartsMap[tabID] = false;
    } else {
        tabIDNavigationStartedCallbacksMap[tabID] = [this, cells, tabID] {
            cells->started = true;
            tabIDNavigationStartedCallbacksMap.erase(tabID);
        };
    }
    tabIDContentLoadCallbacksMap[tabID] = [this, cells, tabID, count, resolver] {
        auto found = tabIDToUnconsumedLoadCountMap.find(tabID);
        if (found == tabIDToUnconsumedLoadCountMap.end() || found->second < count) return;
        found->second -= count;
        tabIDContentLoadCallbacksMap.erase(tabID);
        cells->finished = true;
        resolver.fulfill(PageLoadWaitStatus::success);
    };
    const double recorded = static_cast<double>(clampedStoredDurationMilliseconds(pageLoadWaitTime.value_or(0)));
    const auto timeout = std::chrono::milliseconds(static_cast<std::int64_t>(std::max(std::ceil(recorded * 1.5), 5000.0)));
    main_.get().postAfter(timeout, [this, cells, tabID, resolver] {
        if (!cells->started) {
            resolver.fulfill(PageLoadWaitStatus::pageDidntStartLoading);
        } else if (isAborted) {
            resolver.fulfill(PageLoadWaitStatus::success);
        } else if (!cells->finished) {
            tabIDContentLoadCallbacksMap.erase(tabID);
            resolver.fulfill(PageLoadWaitStatus::pageDidntFinishLoading);
        }
    });
}

} // namespace quillory
