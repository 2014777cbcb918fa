#pragma once

#include "core/Subscription.h"
#include "platform/Types.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::platform {

// regular: an ordinary app with a Dock icon; accessory: menu-bar only; prohibited: no UI of its own.
enum class ActivationPolicy { regular, accessory, prohibited };

constexpr std::string_view name(ActivationPolicy policy) {
    switch (policy) {
    case ActivationPolicy::regular: return "regular";
    case ActivationPolicy::accessory: return "accessory";
    case ActivationPolicy::prohibited: return "prohibited";
    }
    return "unknown";
}

struct RunningApp {
    Pid pid = 0;
    std::optional<std::string> bundleId, localizedName;
    std::optional<Path> bundlePath;
    ActivationPolicy policy = ActivationPolicy::regular;
    bool isHidden = false;
    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

// The Dock's own settings as stored, untyped, because readers apply their own rules to odd values.
struct DockPreferences {
    std::optional<PlistValue> autohide;
    std::optional<PlistValue> orientation;
    friend bool operator==(const DockPreferences&, const DockPreferences&) = default;
};

// An application as its bundle on disk names it (on Linux, its desktop-entry file).
struct InstalledApplication {
    std::string name, bundleId;
    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

using AppFn = std::function<void(const RunningApp&)>;

// The running applications. Main queue only, except where noted.
class Workspace {
public:
    virtual ~Workspace() = default;
    virtual std::vector<RunningApp> runningApplications() = 0; // in the workspace's order
    virtual std::optional<RunningApp> frontmostApplication() = 0;
    // False when the request is refused at once; an accepted activation completes later.
    virtual bool activate(Pid pid, bool ignoringOtherApps = true) = 0;
    virtual void hide(Pid pid) = 0;
    virtual void unhide(Pid pid) = 0;
    virtual std::optional<Path> urlForApplication(std::string_view bundleId) = 0;
    // `done` may run on any thread; it gets none when the application could not be launched.
    virtual void openApplication(const Path& bundlePath, std::vector<std::string> arguments,
                                 std::function<void(std::optional<RunningApp>)> done) = 0;
    virtual bool openUrl(const Url& url) = 0;
    virtual bool openUrl(const Url& url, const Path& withApplication) = 0;
    virtual void revealInFileManager(std::vector<Path> paths) = 0;
    // Delivered on the main queue.
    virtual Subscription onDidLaunch(AppFn fn) = 0;
    virtual Subscription onDidTerminate(AppFn fn) = 0;
    virtual Subscription onDidActivate(AppFn fn) = 0;
    // May arrive on any thread.
    virtual Subscription onRunningApplicationsChanged(std::function<void()> fn) = 0;
    virtual DockPreferences dockPreferences() = 0;
    // The application whose bundle is at the path, with the name and the identifier the bundle gives; none when the
    // path is not an application's or gives no name or no identifier.
    virtual std::optional<InstalledApplication> applicationAt(const Path&) { return std::nullopt; }
    // The folders that hold applications, the one a chooser starts in first.
    virtual std::vector<Path> applicationFolders() { return {Path("/Applications/")}; }
    // The one running process of the program with that bundle identifier, also one that shows no window (the
    // login-item launcher); none when none or several run.
    virtual std::optional<RunningApp> runningProgram(std::string_view bundleId) {
        std::optional<RunningApp> found;
        for (auto& app : runningApplications()) {
            if (app.bundleId != bundleId) continue;
            if (found) return std::nullopt;
            found = app;
        }
        return found;
    }
};

} // namespace quillory::platform
