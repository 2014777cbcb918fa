#pragma once

#include "platform/Workspace.h"
#include "platform/x11/ClientWindows.h"
#include "platform/x11/DesktopEntries.h"
#include "platform/x11/GLibDispatcher.h"
#include "platform/x11/X11Connection.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillory::x11 {

// The running applications: processes with client windows the window manager manages, in the order their first
// windows were mapped. Activation, hiding and the frontmost application go through the window manager (EWMH);
// launching and opening URLs through GIO. Notifications follow the root window's client list and active window.
class X11Workspace final : public platform::Workspace {
public:
    X11Workspace(X11Connection& connection, GLibDispatcher& dispatcher, DesktopEntries& entries);
    ~X11Workspace() override;

    std::vector<platform::RunningApp> runningApplications() override;
    std::optional<platform::RunningApp> frontmostApplication() override;
    bool activate(platform::Pid pid, bool ignoringOtherApps = true) override;
    void hide(platform::Pid pid) override;
    void unhide(platform::Pid pid) override;
    std::optional<platform::Path> urlForApplication(std::string_view bundleId) override;
    // `bundlePath` is a desktop-entry file (what urlForApplication gives) or an executable.
    void openApplication(const platform::Path& bundlePath, std::vector<std::string> arguments,
                         std::function<void(std::optional<platform::RunningApp>)> done) override;
    bool openUrl(const platform::Url& url) override;
    bool openUrl(const platform::Url& url, const platform::Path& withApplication) override;
    void revealInFileManager(std::vector<platform::Path> paths) override;
    Subscription onDidLaunch(platform::AppFn fn) override;
    Subscription onDidTerminate(platform::AppFn fn) override;
    Subscription onDidActivate(platform::AppFn fn) override;
    Subscription onRunningApplicationsChanged(std::function<void()> fn) override;
    platform::DockPreferences dockPreferences() override { return {}; }
    // A desktop-entry file with a Name; the folders are the system's and the user's entry folders.
    std::optional<platform::InstalledApplication> applicationAt(const platform::Path& path) override;
    std::vector<platform::Path> applicationFolders() override;
    // A program with no window is found by its bundle identifier as its name on the session bus, which only one
    // process can own; one without that name by its windows.
    std::optional<platform::RunningApp> runningProgram(std::string_view bundleId) override;

    static constexpr std::chrono::seconds launchLimit{30};

private:
    struct App {
        platform::RunningApp info;
        std::vector<ClientWindow> windows; // bottom to top
    };
    std::vector<App> scan();
    std::optional<App> appOf(platform::Pid pid);
    // Asks the server: the active window's application.
    std::optional<platform::RunningApp> readFrontmostApplication();
    void refresh();
    template <class Fn> Subscription add(std::vector<std::pair<std::uint64_t, Fn>>& list, Fn fn);
    void launched(platform::Pid pid, std::optional<std::string> bundleId, std::function<void(std::optional<platform::RunningApp>)> done);

    X11Connection& connection_;
    GLibDispatcher& dispatcher_;
    DesktopEntries& entries_;
    Subscription handler_;
    std::vector<platform::RunningApp> known_;
    platform::Pid frontmost_ = 0;
    // Kept from the active-window and client-list notifications: asked for on every input event, it must not
    // rescan the windows each time.
    std::optional<platform::RunningApp> frontApp_;
    std::uint64_t nextId_ = 1;
    std::vector<std::pair<std::uint64_t, platform::AppFn>> didLaunch_, didTerminate_, didActivate_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> changed_;
    struct PendingLaunch {
        std::uint64_t id;
        platform::Pid pid;
        std::optional<std::string> bundleId;
        std::function<void(std::optional<platform::RunningApp>)> done;
        TimerId timer = 0;
    };
    std::vector<PendingLaunch> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory::x11
