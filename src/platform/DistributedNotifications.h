#pragma once

#include "core/Subscription.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::platform {

// Notifications between programs of one user session (the theme change, the launcher's quit request).
class DistributedNotifications {
public:
    virtual ~DistributedNotifications() = default;
    virtual void post(std::string_view name, std::string_view object) = 0;
    // `fn` gets the notification's object, on the main queue. Without `object` every sender matches; with one,
    // only that exact object does.
    virtual Subscription observe(std::string name, std::optional<std::string> object,
                                 std::function<void(std::string_view)> fn) = 0;
};

// Sent when the user switches between the light and the dark appearance.
inline constexpr std::string_view themeChangedNotification = "AppleInterfaceThemeChangedNotification";

} // namespace quillory::platform
