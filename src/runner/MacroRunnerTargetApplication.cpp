#include "runner/MacroRunner.h"

#include "input/WindowIdentification.h"

namespace quillory {

using namespace std::chrono_literals;

bool MacroRunner::isAnyInstanceRunning(std::string_view bundleIdentifier) {
    auto apps = services_.workspace.runningApplications();
    return std::any_of(apps.begin(), apps.end(), [&](const auto& app) { return app.bundleId == bundleIdentifier; });
}

Promise<void> MacroRunner::ensureAppIsRunning(const std::shared_ptr<Action>& action) {
    auto app = action->app();
    if (!app || isAnyInstanceRunning(app->bundleIdentifier)) return Promise<void>::fulfilled();
    if (action->shouldAutomaticallyLaunchApp())
        return getRunningApplicationAndLaunchIfNecessary(*app).then(main_, [](const platform::RunningApp&) {});
    return Promise<void>::rejected(Failure::of(UserResolvableError{resolvable::ApplicationNotRunning{*app}}));
}

Promise<platform::RunningApp> MacroRunner::getRunningApplicationAndLaunchIfNecessary(const AccessibilityApp& app) {
    if (auto running = NSRunningApplication::runningApplication(services_.workspace, app.bundleIdentifier)) return Promise<platform::RunningApp>::fulfilled(*running);
    services_.log.log("MacroRunner#getRunningApplicationAndLaunchIfNecessary "
                      "NSWorkspace.shared.urlForApplication(withBundleIdentifier:) " +
                          app.bundleIdentifier,
                      false);
    auto url = services_.workspace.urlForApplication(app.bundleIdentifier);
    if (!url)
        return Promise<platform::RunningApp>::rejected(Failure::of(
            UnresolvableError{Localizer::fill(localized("We can't find %@."), app.userVisibleName()), true}));
    auto [promise, resolver] = Promise<platform::RunningApp>::pending();
    openApplication(resolver, *url, app);
    return abortable(promise);
}

void MacroRunner::openApplication(Resolver<platform::RunningApp> resolver, const platform::Path& url,
                                  const AccessibilityApp& app) {
    // Made here, on the main queue: the workspace may answer on any thread.
    auto didntOpen = UnresolvableError{Localizer::fill(localized("%@ didn't open."), app.userVisibleName()), true};
    services_.workspace.openApplication(url, {}, [resolver, didntOpen](std::optional<platform::RunningApp> running) {
        if (running)
            resolver.fulfill(std::move(*running));
        else
            resolver.reject(Failure::of(didntOpen));
    });
}

Promise<void> MacroRunner::bringAppToFront(const std::shared_ptr<Action>& action) {
    auto app = action->app();
    if (!app) return Promise<void>::fulfilled();
    auto frontmost = services_.workspace.frontmostApplication();
    if (!frontmost || frontmost->bundleId == app->bundleIdentifier) return Promise<void>::fulfilled();
    auto running = NSRunningApplication::runningApplication(services_.workspace, app->bundleIdentifier);
    if (!running) return Promise<void>::fulfilled();
    return activateApplication(*running);
}

Promise<void> MacroRunner::activateApplication(const platform::RunningApp& application) {
    auto activation = services_.activator.activateAndWait(application);
    return abortable(activation.done, activation.cancel);
}

// --- Prompt answers ----------------------------------------------------------------------------------------------

void MacroRunner::launchAppAndAnswer(bool shouldLaunchAutomaticallyInFuture,
                                     Resolver<UserResolvableErrorResolution> resolver, const AccessibilityApp& app) {
    getRunningApplicationAndLaunchIfNecessary(app)
        .then(main_, [this](const platform::RunningApp&) { return pause(100ms); })
        .then(main_,
              [resolver, shouldLaunchAutomaticallyInFuture] {
                  resolver.fulfill(resolution::ApplicationLaunched{shouldLaunchAutomaticallyInFuture});
              })
        .recover(main_, [resolver](const Failure& failure) { resolver.reject(failure); });
}

void MacroRunner::activateBrowserAndAnswer(ExtensionSupportedBrowser browser,
                                           Resolver<UserResolvableErrorResolution> resolver, bool tabOpened) {
    auto answer = [resolver, tabOpened] {
        if (tabOpened)
            resolver.fulfill(resolution::TabOpened{});
        else
            resolver.fulfill(resolution::PageLoaded{});
    };
    auto running = NSRunningApplication::runningApplication(services_.workspace, applicationOf(browser).bundleIdentifier);
    auto activated = running ? activateApplication(*running) : Promise<void>::fulfilled();
    activated.then(main_, [this] { return pause(100ms); })
        .then(main_, answer)
        .recover(main_, [resolver](const Failure& failure) { resolver.reject(failure); });
}

namespace {

// With nothing chosen there is nothing to act on, and guessing could click in the wrong place: the macro stops.
template <class Chosen>
void answerWithChosenItem(const std::vector<platform::AXElement>& items, int selectedIndex,
                          const Resolver<UserResolvableErrorResolution>& resolver) {
    if (selectedIndex < 0 || static_cast<std::size_t>(selectedIndex) >= items.size()) {
        resolver.reject(Failure::of(MacroAbortedError{}));
        return;
    }
    resolver.fulfill(Chosen{items[static_cast<std::size_t>(selectedIndex)]});
}

} // namespace

void MacroRunner::answerWithChosenWindow(const std::vector<platform::AXElement>& windows, int selectedIndex,
                                         Resolver<UserResolvableErrorResolution> resolver) {
    answerWithChosenItem<resolution::WindowIdentified>(windows, selectedIndex, resolver);
}

void MacroRunner::answerWithChosenElement(const std::vector<platform::AXElement>& elements, int selectedIndex,
                                          Resolver<UserResolvableErrorResolution> resolver) {
    answerWithChosenItem<resolution::ElementIdentified>(elements, selectedIndex, resolver);
}

} // namespace quillory
