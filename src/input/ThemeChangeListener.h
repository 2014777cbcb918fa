#pragma once

#include "core/Subject.h"
#include "core/Subscription.h"
#include "core/SubscriptionSet.h"
#include "platform/DistributedNotifications.h"

namespace quillory {

// Turns the system's appearance change into an event. Main thread only.
class ThemeChangeListener {
public:
    explicit ThemeChangeListener(platform::DistributedNotifications& notifications) : notifications_(notifications) {}

    // Once per appearance change; carries nothing.
    Subject<void> themeChangeSubject;

    // Call once: a second call would report every change twice.
    void startListening();

private:
    platform::DistributedNotifications& notifications_;
    SubscriptionSet subscriberStorage_;
};

} // namespace quillory
