#pragma once

#include "app/MenuBarIconArrowView.h"
#include "core/Queue.h"
#include "platform/AccessibilityTree.h"
#include "platform/Bundle.h"
#include "platform/Screens.h"
#include "platform/Shell.h"
#include "platform/Workspace.h"

#include <memory>
#include <optional>

namespace quillory {

// The small transparent window that hangs the bouncing arrow under the program's tray icon after onboarding. It
// finds the icon through the accessibility tree of its own process and places itself again every second while
// it finds it; the first look-up that fails ends the cycle and leaves the window as it was. A tray that reports
// no geometry (as on Linux) ends the cycle at the first `show`. Main queue only.
class MenuBarIconArrowViewWindowController {
public:
    struct Services {
        platform::Shell shell;
        platform::AccessibilityTree& accessibility;
        platform::Workspace& workspace;
        const platform::Screens& screens;
        const platform::Bundle& bundle;
        Queue& mainQueue;
        platform::Pid ownProcess;
    };

    static constexpr Size windowSize{50, 110};
    static constexpr Duration redrawInterval = std::chrono::seconds(1);

    explicit MenuBarIconArrowViewWindowController(Services services);
    ~MenuBarIconArrowViewWindowController();
    MenuBarIconArrowViewWindowController(const MenuBarIconArrowViewWindowController&) = delete;
    MenuBarIconArrowViewWindowController& operator=(const MenuBarIconArrowViewWindowController&) = delete;

    // Places the window under the tray icon, shows it and looks again in a second; stops when the icon is not found.
    void show();
    // The pending call of `show`; none before the first successful one.
    bool hasRedrawTimer() const { return redrawTimer_.has_value(); }
    void invalidateRedrawTimer();

    std::shared_ptr<platform::Window> window() const { return window_; }
    platform::ViewHost& contentHost() const { return *host_; }
    const MenuBarIconArrowView& view() const { return *view_; }

private:
    std::optional<Rect> trayItemFrame() const;

    Services services_;
    std::unique_ptr<MenuBarIconArrowView> view_;
    std::shared_ptr<platform::ViewHost> host_;
    std::shared_ptr<platform::Window> window_;
    std::optional<TimerId> redrawTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The process's one arrow window, if any: onboarding's last step puts a new one in, opening the main window
// dismisses it, and the tray menu hides it while open.
class MenuBarIconArrowWindowHolder {
public:
    MenuBarIconArrowViewWindowController* get() const { return controller_.get(); }
    explicit operator bool() const { return controller_ != nullptr; }

    // The old arrow's timer is stopped and its window closed first, so only the new one ever shows.
    MenuBarIconArrowViewWindowController& replace(std::unique_ptr<MenuBarIconArrowViewWindowController> controller);
    // Stops the timer, closes the window and forgets the controller.
    void dismiss();
    // Closes the window but keeps the controller and its timer: the next tick shows it again.
    void hideWindow();

private:
    std::unique_ptr<MenuBarIconArrowViewWindowController> controller_;
};

} // namespace quillory
