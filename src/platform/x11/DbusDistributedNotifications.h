#pragma once

#include "platform/DistributedNotifications.h"

#include <gio/gio.h>

#include <memory>
#include <optional>

namespace quillory::x11 {

// Distributed notifications as signals on the session bus: each post is one broadcast signal carrying the
// notification's name and object, so every program of the session that observes the name hears it (the program
// itself included). The appearance change is the desktop settings portal's colour-scheme change, taken only
// from the portal's own bus name. Main queue only: observers are called on the main context.
class DbusDistributedNotifications final : public platform::DistributedNotifications {
public:
    static constexpr const char* objectPath = "/com/quillory/DistributedNotifications";
    static constexpr const char* interfaceName = "com.quillory.DistributedNotifications";
    static constexpr const char* signalName = "Posted";

    // On the session bus; none when it cannot be reached.
    static std::unique_ptr<DbusDistributedNotifications> connectToSessionBus();
    // Keeps a reference to `connection`.
    explicit DbusDistributedNotifications(GDBusConnection* connection);
    ~DbusDistributedNotifications() override;
    DbusDistributedNotifications(const DbusDistributedNotifications&) = delete;
    DbusDistributedNotifications& operator=(const DbusDistributedNotifications&) = delete;

    void post(std::string_view name, std::string_view object) override;
    Subscription observe(std::string name, std::optional<std::string> object,
                         std::function<void(std::string_view)> fn) override;

private:
    GDBusConnection* connection_;
};

// The desktop's colour scheme as the settings portal ("org.freedesktop.appearance" "color-scheme") has it.
enum class ColorScheme { noPreference = 0, dark = 1, light = 2 };

inline constexpr const char* settingsPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* settingsPortalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* settingsPortalInterface = "org.freedesktop.portal.Settings";

// None when no portal answers (or it answers with something else than a scheme).
std::optional<ColorScheme> readColorScheme(GDBusConnection* connection, int timeoutMs = 1000);

} // namespace quillory::x11
