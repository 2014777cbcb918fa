#pragma once

#include "core/Clock.h"
#include "core/Subscription.h"
#include "core/SubscriptionSet.h"
#include "input/AXNotificationEvent.h"
#include "platform/AccessibilityTree.h"
#include "platform/Workspace.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

namespace platform {
class WindowList;
} // namespace platform

using AXNotificationEventCallback = std::function<void(const std::shared_ptr<AXNotificationEvent>&)>;

// Watches every regular application, and every one launched later, for activation, window moves and main-window
// changes, and hands each as an event record to one callback, in the order the notifications arrive. An
// application is observed once per bundle identifier; its observer goes when the application ends, so a
// relaunch is observed anew. Main queue only.
class AXNotificationEventListener {
public:
    AXNotificationEventListener(platform::AccessibilityTree& accessibility, platform::Workspace& workspace,
                                const platform::WindowList& windowList, const Clock& clock,
                                AXNotificationEventCallback eventCallback);
    ~AXNotificationEventListener();
    AXNotificationEventListener(const AXNotificationEventListener&) = delete;
    AXNotificationEventListener& operator=(const AXNotificationEventListener&) = delete;

    // Once, right after creation; there is no stop.
    void start();
    void observe(const platform::RunningApp& app);
    void subscribeToWorkspaceNotifications();

    std::size_t observerCount() const { return observers_.size(); }
    const std::vector<std::string>& observedAppBundleIdentifiers() const { return observedAppBundleIdentifiers_; }

private:
    void handleApplicationLaunched(const platform::RunningApp& app);
    void handleApplicationTerminated(const platform::RunningApp& app);
    void handleNotification(const platform::AXElement& element, const std::string& notification);
    std::optional<AccessibilityWindow> focusedWindow(platform::Pid pid);

    platform::AccessibilityTree& accessibility_;
    platform::Workspace& workspace_;
    const platform::WindowList& windowList_;
    const Clock& clock_;
    AXNotificationEventCallback eventCallback_;
    // Each observer with the process it watches, in the order made.
    std::vector<std::pair<platform::Pid, platform::ObserverId>> observers_;
    std::vector<std::string> observedAppBundleIdentifiers_;
    SubscriptionSet subscriberStorage_;
};

} // namespace quillory
