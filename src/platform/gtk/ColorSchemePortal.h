#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillory::gtk {

// The desktop's light or dark preference, from the settings portal's "org.freedesktop.appearance" "color-scheme"
// (1 prefers dark). It reads the value once and then follows the portal's SettingChanged signal. Main thread only.
class ColorSchemePortal {
public:
    using Observer = std::function<void(bool dark)>;

    // None without a session bus. Without a portal on the bus the scheme stays light and nothing is reported.
    static std::unique_ptr<ColorSchemePortal> connect(Observer observer);
    ~ColorSchemePortal();
    ColorSchemePortal(const ColorSchemePortal&) = delete;
    ColorSchemePortal& operator=(const ColorSchemePortal&) = delete;

    // The value as last read; none until the portal has answered.
    std::optional<bool> prefersDark() const { return dark_; }

    // The portal's value of "color-scheme" as a preference for dark; none for another key or value type.
    static std::optional<bool> darkFromSetting(const char* nameSpace, const char* key, GVariant* value);

private:
    ColorSchemePortal() = default;
    void report(bool dark);

    GDBusConnection* bus_ = nullptr;
    guint subscription_ = 0;
    GCancellable* cancellable_ = nullptr;
    Observer observer_;
    std::optional<bool> dark_;
};

} // namespace quillory::gtk
