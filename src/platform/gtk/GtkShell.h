#pragma once

// Before the X headers, whose macros clash with Boost.JSON's names.
#include "platform/gtk/WebView.h"

#include "core/Queue.h"
#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/gtk/CanberraSounds.h"
#include "platform/gtk/GstVideoPlayers.h"
#include "platform/gtk/GtkAlerts.h"
#include "platform/gtk/GtkAppHost.h"
#include "platform/gtk/GtkMenus.h"
#include "platform/gtk/GtkPanels.h"
#include "platform/gtk/GtkQuickOpenWindows.h"
#include "platform/gtk/GtkWindows.h"
#include "platform/gtk/NamedColors.h"
#include "platform/gtk/PangoFontMetrics.h"
#include "platform/gtk/PixbufImages.h"
#include "platform/posix/XdgLoginItems.h"
#include "platform/x11/DbusDistributedNotifications.h"
#include "platform/x11/X11Desktop.h"

#include <memory>
#include <optional>

namespace quillory::gtk {

// Every service that draws the program's own UI on the real desktop, wired to one another: the windows mount their
// content through the view reconciler with the program's named colours, menus, panels and popovers find windows
// by number, and the app host is the X11 process's with the windows' activation and local monitor. Build it on the
// main queue, once the X11 desktop is open; it initializes GTK and gives the program its one identity.
class GtkShell {
public:
    // None when GTK cannot use the display.
    static std::unique_ptr<GtkShell> open(x11::X11Desktop& desktop, Dispatcher& dispatcher, const platform::Bundle& bundle,
                                          platform::FileSystem& files);
    ~GtkShell();
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;

    NamedColors& colors() { return *colors_; }
    GtkWindows& windows() { return *windows_; }
    GtkAppHost& appHost() { return *appHost_; }
    GtkMenus& menus() { return *menus_; }
    GtkAlerts& alerts() { return *alerts_; }
    GtkPanels& panels() { return *panels_; }
    WebViews& webViews() { return webViews_; }
    GtkQuickOpenWindows& quickOpenWindows() { return *quickOpen_; }
    PixbufImages& images() { return *images_; }
    PangoFontMetrics& fonts() { return fonts_; }
    CanberraSounds& sounds() { return sounds_; }
    GstVideoPlayers& videos() { return videos_; }
    // None without a session bus.
    x11::DbusDistributedNotifications* notifications() { return notifications_.get(); }
    // None where the launcher is not beside the executable.
    posix::XdgLoginItems* loginItems() { return loginItems_ ? &*loginItems_ : nullptr; }
    // All of them, for the program above the platform. Without a session bus notifications go nowhere; without
    // the launcher beside the executable no login item can be registered.
    platform::Shell services();

private:
    GtkShell() = default;
    NativeWindow* findWindow(std::int64_t windowNumber) const;

    std::unique_ptr<NamedColors> colors_;
    std::unique_ptr<GtkWindows> windows_;
    std::unique_ptr<GtkAppHost> appHost_;
    std::unique_ptr<GtkMenus> menus_;
    std::unique_ptr<GtkAlerts> alerts_;
    std::unique_ptr<GtkPanels> panels_;
    WebViews webViews_;
    std::unique_ptr<GtkQuickOpenWindows> quickOpen_;
    std::unique_ptr<PixbufImages> images_;
    PangoFontMetrics fonts_;
    CanberraSounds sounds_;
    GstVideoPlayers videos_;
    std::unique_ptr<x11::DbusDistributedNotifications> notifications_;
    Subscription themeChanges_;
    std::optional<posix::XdgLoginItems> loginItems_;

    class NoNotifications final : public platform::DistributedNotifications {
    public:
        void post(std::string_view, std::string_view) override {}
        Subscription observe(std::string, std::optional<std::string>, std::function<void(std::string_view)>) override {
            return {};
        }
    };
    class NoLoginItems final : public platform::LoginItems {
    public:
        bool setEnabled(std::string_view, bool) override { return false; }
    };
    NoNotifications noNotifications_;
    NoLoginItems noLoginItems_;
};

} // namespace quillory::gtk
