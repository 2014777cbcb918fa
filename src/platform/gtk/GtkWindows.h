#pragma once

#include "core/Subject.h"
#include "platform/Windows.h"
#include "platform/gtk/GtkShellWindow.h"
#include "platform/gtk/NativeWindow.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Screens.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::gtk {

// The program's own windows on GTK. Every event GDK reads passes through here before GTK dispatches it: keys, modifier
// changes and mouse presses go first to the program's local monitor (`setLocalMonitor`; all of them, sheets' and
// menus' too), then to the filters of the window they are for; either may keep the event from GTK. One per process,
// since it takes GDK's event handler over. Main queue only; GTK must be initialized.
class GtkWindows final : public platform::Windows {
public:
    GtkWindows(x11::X11Connection& connection, x11::X11Screens& screens, MountContent mountContent);
    ~GtkWindows() override;
    GtkWindows(const GtkWindows&) = delete;
    GtkWindows& operator=(const GtkWindows&) = delete;

    std::shared_ptr<platform::Window> create(platform::WindowSpec spec) override;
    std::vector<std::shared_ptr<platform::Window>> all() const override;

    // For the program's own process (the app host): whether windows stay out of the task bar; the local monitor
    // (false keeps the event from the windows); and an activation asked for while no window was shown, which the
    // next window shown takes up with the user's last event time.
    void setSkipTaskbar(bool skip);
    void setLocalMonitor(std::function<bool(const platform::LocalEvent&)> monitor) { monitor_ = std::move(monitor); }
    // Gives the keyboard to the frontmost shown window; false when none is shown (the next one shown takes it).
    bool activate();

    x11::X11Connection& connection() { return connection_; }
    x11::X11Screens& screens() { return screens_; }

private:
    friend class GtkShellWindow;
    static void handleEvent(GdkEvent* event, gpointer self);
    GtkShellWindow* windowOf(GdkWindow* window) const;
    guint32 userTime() const;

    x11::X11Connection& connection_;
    x11::X11Screens& screens_;
    MountContent mount_;
    std::vector<std::weak_ptr<GtkShellWindow>> windows_;
    std::vector<GtkShellWindow*> shownOrder_; // most recently shown first
    std::function<bool(const platform::LocalEvent&)> monitor_;
    bool skipTaskbar_ = false;
    bool activationPending_ = false;
};

// Gives the program one identity on the desktop: its program name and class (WM_CLASS) become the bundle
// identifier, which is also the GApplication id and the desktop entry's name, so the workspace finds the program's
// windows under the identifier. Call once GTK is initialized (its start sets a class of its own), before the first
// window is made.
void adoptProgramIdentity(const std::string& bundleIdentifier);

} // namespace quillory::gtk
