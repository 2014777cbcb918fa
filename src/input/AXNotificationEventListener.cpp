#include "input/AXNotificationEventListener.h"

#include "core/SubscriptionSet.h"
#include "input/AXUIElement.h"
#include "input/WindowIdentification.h"
#include "model/AccessibilityAppWorkspace.h"
#include "platform/WindowList.h"

#include <algorithm>

namespace quillory {

namespace {

constexpr std::string_view applicationActivated = "AXApplicationActivated";
constexpr std::string_view windowMoved = "AXWindowMoved";
constexpr std::string_view mainWindowChanged = "AXMainWindowChanged";

} // namespace

AXNotificationEventListener::AXNotificationEventListener(platform::AccessibilityTree& accessibility,
                                                         platform::Workspace& workspace,
                                                         const platform::WindowList& windowList, const Clock& clock,
                                                         AXNotificationEventCallback eventCallback)
    : accessibility_(accessibility), workspace_(workspace), windowList_(windowList), clock_(clock),
      eventCallback_(std::move(eventCallback)) {}

AXNotificationEventListener::~AXNotificationEventListener() {
    for (const auto& [pid, observer] : observers_)
        accessibility_.removeObserver(observer);
}

void AXNotificationEventListener::start() {
    subscribeToWorkspaceNotifications();
    for (const auto& app : workspace_.runningApplications())
        if (app.policy == platform::ActivationPolicy::regular) observe(app);
}

void AXNotificationEventListener::subscribeToWorkspaceNotifications() {
    workspace_.onDidLaunch([this](const platform::RunningApp& app) { handleApplicationLaunched(app); })
        .storeIn(subscriberStorage_);
    workspace_.onDidTerminate([this](const platform::RunningApp& app) { handleApplicationTerminated(app); })
        .storeIn(subscriberStorage_);
}

void AXNotificationEventListener::observe(const platform::RunningApp& app) {
    if (!app.bundleId) return;
    if (std::ranges::find(observedAppBundleIdentifiers_, *app.bundleId) != observedAppBundleIdentifiers_.end()) return;
    const auto element = accessibility_.application(app.pid);
    if (!element) return;
    auto observer = accessibility_.createObserver(
        app.pid, [this](platform::AXElement notified, std::string name) { handleNotification(notified, name); });
    if (!observer) return;
    for (auto name : {applicationActivated, windowMoved, mainWindowChanged}) {
        if (!accessibility_.addNotification(*observer, element, name)) {
            accessibility_.removeObserver(*observer);
            return;
        }
    }
    observers_.emplace_back(app.pid, *observer);
    observedAppBundleIdentifiers_.push_back(*app.bundleId);
}

void AXNotificationEventListener::handleApplicationLaunched(const platform::RunningApp& app) {
    observe(app);
    auto accessibilityApp = applicationOf(app);
    if (!accessibilityApp) return;
    eventCallback_(std::make_shared<ApplicationActivatedEvent>(std::move(*accessibilityApp), focusedWindow(app.pid),
                                                               clock_.wallNow()));
}

void AXNotificationEventListener::handleApplicationTerminated(const platform::RunningApp& app) {
    // An ended process's observer can never report again; keeping it would only grow the list.
    std::erase_if(observers_, [&](const auto& entry) {
        if (entry.first != app.pid) return false;
        accessibility_.removeObserver(entry.second);
        return true;
    });
    if (!app.bundleId) return;
    std::erase(observedAppBundleIdentifiers_, *app.bundleId);
}

void AXNotificationEventListener::handleNotification(const platform::AXElement& element,
                                                     const std::string& notification) {
    const auto pid = accessibility_.pid(element);
    if (!pid) return;
    const auto running = NSWorkspace::runningApplication(workspace_, *pid);
    if (!running) return;
    auto app = applicationOf(*running);
    if (!app) return;
    auto window = focusedWindow(*pid);
    if (!window) return;
    std::shared_ptr<AXNotificationEvent> event;
    if (notification == applicationActivated)
        event = std::make_shared<ApplicationActivatedEvent>(std::move(*app), std::move(window), clock_.wallNow());
    else if (notification == windowMoved)
        event = std::make_shared<WindowMovedEvent>(std::move(*app), clock_.wallNow());
    else if (notification == mainWindowChanged)
        event = std::make_shared<MainWindowChangedEvent>(std::move(*app), std::move(*window), clock_.wallNow());
    else
        return;
    eventCallback_(event);
}

std::optional<AccessibilityWindow> AXNotificationEventListener::focusedWindow(platform::Pid pid) {
    auto window = AXUIElement::focusedWindow(accessibility_, accessibility_.application(pid));
    if (!window) return std::nullopt;
    return AXUIElement::accessibilityWindow(accessibility_, windowList_, *window);
}

} // namespace quillory
