#include "model/AccessibilityAppWorkspace.h"

#include "core/Text.h"
#include "model/LogSink.h"
#include "platform/Bundle.h"
#include "platform/Workspace.h"

#include <algorithm>

namespace quillory {

std::optional<AccessibilityApp> applicationOf(const platform::RunningApp& running) {
    if (!running.localizedName || !running.bundleId) return std::nullopt;
    return AccessibilityApp{*running.localizedName, *running.bundleId};
}

AccessibilityAppWorkspace::AccessibilityAppWorkspace(platform::Workspace& workspace, const platform::Bundle& bundle,
                                                     LogSink& log, Queue& mainQueue)
    : workspace_(workspace), bundle_(bundle), log_(log), mainQueue_(mainQueue) {}

std::optional<AccessibilityApp> AccessibilityAppWorkspace::frontmost() const {
    auto front = workspace_.frontmostApplication();
    if (!front) return std::nullopt;
    return applicationOf(*front);
}

std::vector<AccessibilityApp> AccessibilityAppWorkspace::runningApps() const {
    struct Entry {
        std::string sortName;
        AccessibilityApp app;
    };
    std::vector<Entry> entries;
    for (const auto& running : workspace_.runningApplications()) {
        if (running.policy != platform::ActivationPolicy::regular) continue;
        if (auto app = applicationOf(running)) entries.push_back(Entry{text::nfc(app->userVisibleName()), *app});
    }
    // Byte order of UTF-8 is code point order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.sortName < b.sortName; });
    std::vector<AccessibilityApp> apps;
    apps.reserve(entries.size());
    for (auto& entry : entries) apps.push_back(std::move(entry.app));
    return apps;
}

const Subject<void>& AccessibilityAppWorkspace::runningAppsChanged() {
    if (!observation_.isActive()) {
        std::weak_ptr<bool> alive = alive_;
        observation_ = workspace_.onRunningApplicationsChanged([this, alive] {
            mainQueue_.post([this, alive] {
                if (alive.lock()) runningAppsChanged_.send();
            });
        });
    }
    return runningAppsChanged_;
}

std::optional<std::string> AccessibilityAppWorkspace::bundleIdentifier(const platform::Path& ofAppAt) const {
    return bundle_.bundleIdentifierOfBundle(ofAppAt);
}

void AccessibilityAppWorkspace::openURL(const platform::Url& url, std::string_view bundleIdentifier) {
    log_.log("AccessibilityApp#openURL NSWorkspace.shared.urlForApplication(withBundleIdentifier:) " +
                 std::string(bundleIdentifier),
             false);
    if (auto application = workspace_.urlForApplication(bundleIdentifier))
        workspace_.openUrl(url, *application);
    else
        workspace_.openUrl(url);
}

} // namespace quillory
