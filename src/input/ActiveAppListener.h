#pragma once

#include "core/Subscription.h"
#include "core/SubscriptionSet.h"
#include "model/ExtensionSupportedBrowser.h"
#include "platform/Workspace.h"

#include <optional>

namespace quillory {

// Remembers which of the browsers with an extension came to the front last, for the browser bridge's fallback
// choice. Main thread only.
class ActiveAppListener {
public:
    explicit ActiveAppListener(platform::Workspace& workspace) : workspace_(workspace) {}

    // Call once: a second call would handle every activation twice.
    void startListening();

    // None until Chrome or Firefox is first activated; not stored.
    std::optional<ExtensionSupportedBrowser> lastActiveExtensionSupportedBrowser() const { return lastActive_; }

private:
    platform::Workspace& workspace_;
    SubscriptionSet subscriberStorage_;
    std::optional<ExtensionSupportedBrowser> lastActive_;
};

} // namespace quillory
