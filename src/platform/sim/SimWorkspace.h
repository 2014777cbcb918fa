#pragma once

#include "platform/Workspace.h"
#include "platform/sim/DesktopModel.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillory::sim {

struct LaunchRecord {
    platform::Path bundlePath;
    std::vector<std::string> arguments;
    MonotonicTime at;
};

struct OpenedUrl {
    std::string url;
    std::optional<platform::Path> withApplication;
    friend bool operator==(const OpenedUrl&, const OpenedUrl&) = default;
};

// The workspace of the simulated desktop: installed and running apps, activation, hiding, launching.
class SimWorkspace final : public platform::Workspace {
public:
    explicit SimWorkspace(DesktopModel& model);

    std::vector<platform::RunningApp> runningApplications() override;
    std::optional<platform::RunningApp> frontmostApplication() override;
    bool activate(platform::Pid pid, bool ignoringOtherApps = true) override;
    void hide(platform::Pid pid) override;
    void unhide(platform::Pid pid) override;
    std::optional<platform::Path> urlForApplication(std::string_view bundleId) override;
    void openApplication(const platform::Path& bundlePath, std::vector<std::string> arguments,
                         std::function<void(std::optional<platform::RunningApp>)> done) override;
    bool openUrl(const platform::Url& url) override;
    bool openUrl(const platform::Url& url, const platform::Path& withApplication) override;
    void revealInFileManager(std::vector<platform::Path> paths) override;
    Subscription onDidLaunch(platform::AppFn fn) override;
    Subscription onDidTerminate(platform::AppFn fn) override;
    Subscription onDidActivate(platform::AppFn fn) override;
    Subscription onRunningApplicationsChanged(std::function<void()> fn) override;
    platform::DockPreferences dockPreferences() override;
    // An installed app by its bundle path: its name and identifier.
    std::optional<platform::InstalledApplication> applicationAt(const platform::Path& path) override;

    // The desktop's side, run inside main-queue tasks.
    // Makes the app frontmost and raises its windows, then tells the AX observers and did-activate listeners.
    void completeActivation(std::size_t app);
    // Starts the app now (as if its launch delay had passed), with did-launch and an activation.
    void launchNow(std::size_t app);
    void terminateNow(std::size_t app);
    // Marks an app as running from the start, without notifications (fixtures and setup).
    void startRunning(std::size_t app);

    std::vector<LaunchRecord> launches() const { return launches_; }
    std::vector<OpenedUrl> openedUrls() const { return openedUrls_; }
    std::vector<std::vector<platform::Path>> reveals() const { return reveals_; }
    int activationRequests() const { return activationRequests_; }

private:
    template <class Fn>
    struct Listeners {
        std::map<std::uint64_t, Fn> fns;
        std::uint64_t next = 1;
    };
    template <class Fn>
    Subscription add(std::shared_ptr<Listeners<Fn>>& list, Fn fn);
    template <class Fn, class... Args>
    void deliver(std::shared_ptr<Listeners<Fn>>& list, Args... args);
    void notify(std::shared_ptr<Listeners<platform::AppFn>>& list, std::size_t app);
    void notifyRunningChanged();
    void frontmostLeaves(std::size_t app);

    DesktopModel& model_;
    std::vector<std::size_t> runningOrder_; // the workspace's order: when each app started
    std::shared_ptr<Listeners<platform::AppFn>> launched_, terminated_, activated_;
    std::shared_ptr<Listeners<std::function<void()>>> runningChanged_;
    std::vector<LaunchRecord> launches_;
    std::vector<OpenedUrl> openedUrls_;
    std::vector<std::vector<platform::Path>> reveals_;
    int activationRequests_ = 0;
};

} // namespace quillory::sim
