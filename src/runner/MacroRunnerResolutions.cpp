#include "runner/MacroRunner.h"

#include "input/WindowIdentification.h"

namespace quillory {

using namespace std::chrono_literals;

namespace {

Failure unexpectedResolution(const UserResolvableErrorResolution& resolution) {
    static constexpr std::string_view names[] = {"windowIdentified",   "elementIdentified", "nodeIdentified",
                                                 "applicationLaunched", "pageLoaded",        "applicationActivated",
                                                 "tabOpened",           "actionSkipped",     "tryAgainToFindBrowserNode",
                                                 "continueWithoutResizingWindow"};
    return Failure::of(UnexpectedRunError{"Unexpected resolution: " + std::string(names[resolution.index()])});
}

} // namespace

Promise<void> MacroRunner::handleApplicationNotRunning(const Failure& failure, const std::shared_ptr<Action>& action) {
    auto* error = failure.as<UserResolvableError>();
    if (!error) return Promise<void>::rejected(failure);
    return askUser(*error, action).then(main_, [this, action](const UserResolvableErrorResolution& resolution) {
        return applyApplicationLaunchedResolution(resolution, action);
    });
}

Promise<void> MacroRunner::applyApplicationLaunchedResolution(const UserResolvableErrorResolution& resolution,
                                                              const std::shared_ptr<Action>& action) {
    auto* launched = std::get_if<resolution::ApplicationLaunched>(&resolution);
    if (!launched) return Promise<void>::rejected(unexpectedResolution(resolution));
    if (launched->shouldLaunchAutomaticallyInFuture && macro) {
        for (auto& step : macro->allActions()) {
            if (step->id() != action->id()) continue;
            macro->objectWillChange.send();
            step->setShouldAutomaticallyLaunchApp(true);
            break;
        }
    }
    return Promise<void>::fulfilled();
}

Promise<void> MacroRunner::handlePageDidntLoad(const Failure& failure, const std::shared_ptr<Action>& action,
                                               ElementHandlePtr elementHandle, PageLoadRetryForm form) {
    auto* error = failure.as<UserResolvableError>();
    if (!error || !std::holds_alternative<resolvable::PageDidntLoadError>(error->value))
        return Promise<void>::rejected(failure);
    return askUser(*error, action)
        .then(main_,
              [this, form](const UserResolvableErrorResolution&) {
                  return form == PageLoadRetryForm::elementClick ? Promise<void>::fulfilled() : pause(100ms);
              })
        .then(main_, [this, action, elementHandle] { return waitBeforeAction(action, false, elementHandle); });
}

std::expected<platform::AXElement, Failure> MacroRunner::rememberIdentifiedWindow(
    const UserResolvableErrorResolution& resolution, const std::string& bundleIdentifier, std::int64_t recordedWindowID) {
    auto* chosen = std::get_if<resolution::WindowIdentified>(&resolution);
    if (!chosen) return std::unexpected(unexpectedResolution(resolution));
    auto& windows = identifiedWindowCache[bundleIdentifier];
    auto numbers = AXUIElement::matchingWindowNumbers(services_.accessibility, services_.windowList, chosen->window);
    if (!numbers.empty()) windows[recordedWindowID] = {chosen->window, numbers.front()};
    return chosen->window;
}

Promise<void> MacroRunner::applyContinueWithoutResizingResolution(const UserResolvableErrorResolution& resolution) {
    if (!std::holds_alternative<resolution::ContinueWithoutResizingWindow>(resolution))
        return Promise<void>::rejected(unexpectedResolution(resolution));
    return Promise<void>::fulfilled();
}

} // namespace quillory
