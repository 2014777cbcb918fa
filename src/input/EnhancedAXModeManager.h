#pragma once

#include "core/Queue.h"
#include "core/Subject.h"
#include "core/Subscription.h"
#include "core/SubscriptionSet.h"
#include "model/AccessibilityApp.h"
#include "platform/AccessibilityTree.h"
#include "platform/FileSystem.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class LogSink;

// Switches browsers and Electron applications into exposing their whole Accessibility tree while we record or
// run, and again whenever the running applications change while the mode is on. Main thread only.
class EnhancedAXModeManager {
public:
    struct Services {
        platform::Workspace& workspace;
        platform::AccessibilityTree& accessibility;
        platform::FileSystem& files;
        const platform::UserDefaults& defaults;
        LogSink& log;
        Queue& mainQueue;
        // Once per change of the running applications.
        Publisher<void> runningApplicationsChanged;
        std::function<void(const std::string&)> sendCrashReport = {};
    };

    static constexpr std::string_view electronCacheFileName = "electron-app-cache.json";
    static constexpr std::string_view shouldEnableInBrowsersKey = "shouldEnableEnhancedAXModeInBrowsers";

    explicit EnhancedAXModeManager(Services services);

    // Switches the running targets on now and after every change, leaving Firefox out when asked.
    void enable(bool excludingFirefox);
    // Switches the listed applications on (each that runs once and is a browser or an Electron application), now
    // and after every change.
    void enableForApps(std::vector<AccessibilityApp> apps);
    // Switches every running target off and ends the re-applying.
    void disable();

    // The six browsers of the table, which get "AXEnhancedUserInterface".
    static const std::vector<std::string>& browsers();
    // Discord and Firefox; with the browsers setting on, the other browsers too.
    std::vector<std::string> targetBundleIdentifiers() const;
    // Browsers always are; others by the cache, else by the Electron framework inside the bundle (then cached).
    bool isElectronApp(const platform::RunningApp& app);
    // The running applications, in the workspace's order, that are Electron applications and targets.
    std::vector<platform::RunningApp> runningTargetApps();

    void setElectronCacheEntry(bool isElectron, const std::string& bundleIdentifier);
    platform::Path electronCachePath() const;

    bool isOn() const { return !subscriberStorage_.empty(); }

private:
    void applyToRunningTargetApps(bool excludingFirefox);
    void applyToApps(const std::vector<AccessibilityApp>& apps);
    void setAttribute(const platform::RunningApp& app, bool on);
    void reapplyOnEveryChange(std::function<void()> apply);

    Services services_;
    SubscriptionSet subscriberStorage_;
};

} // namespace quillory
