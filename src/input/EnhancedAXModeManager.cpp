#include "input/EnhancedAXModeManager.h"

#include "core/Json.h"
#include "input/WindowIdentification.h"
#include "model/LogSink.h"

#include <algorithm>
#include <set>

namespace quillory {

using platform::RunningApp;

namespace {

constexpr std::string_view firefox = "org.mozilla.firefox";
// The application shell's consent setting for crash reports.
constexpr std::string_view isCrashReportingEnabledKey = "isCrashReportingEnabled";
constexpr std::string_view persistFailureLine = "Error trying to persist Electron app cache";

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

EnhancedAXModeManager::EnhancedAXModeManager(Services services) : services_(std::move(services)) {}

const std::vector<std::string>& EnhancedAXModeManager::browsers() {
    static const std::vector<std::string> table{
        "org.mozilla.firefox",  // Firefox
        "org.mozilla.firefoxdeveloperedition",  // Firefox Developer Edition
        "com.google.Chrome",  // Chrome
        "com.vivaldi.Vivaldi",  // Vivaldi
        "com.brave.Browser",  // Brave
        "com.microsoft.edgemac",  // Edge
    };
    return table;
}

std::vector<std::string> EnhancedAXModeManager::targetBundleIdentifiers() const {
    if (!platform::boolean(services_.defaults, shouldEnableInBrowsersKey).value_or(false))
        return {"com.hnc.Discord", "org.mozilla.firefox"};
    return {"com.hnc.Discord",     "org.mozilla.firefox", "com.google.Chrome",
            "com.vivaldi.Vivaldi", "com.brave.Browser",   "com.microsoft.edgemac",
            "org.mozilla.firefoxdeveloperedition"};
}

platform::Path EnhancedAXModeManager::electronCachePath() const {
    return services_.files.knownFolder(platform::KnownFolder::appState) / std::string(electronCacheFileName);
}

namespace {

// A missing or undecodable cache counts as empty.
json::Object readCache(const platform::FileSystem& files, const platform::Path& path) {
    auto bytes = files.read(path);
    if (!bytes) return {};
    auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!parsed || !parsed->is_object()) return {};
    return parsed->as_object();
}

} // namespace

bool EnhancedAXModeManager::isElectronApp(const RunningApp& app) {
    if (!app.bundleId) return false;
    if (contains(browsers(), *app.bundleId)) return true;
    const auto cache = readCache(services_.files, electronCachePath());
    if (const auto* entry = cache.if_contains(*app.bundleId); entry && entry->is_bool()) return entry->as_bool();
    if (!app.bundlePath) return false;
    const bool isElectron =
        services_.files.exists(*app.bundlePath / "Contents" / "Frameworks" / "Electron Framework.framework");
    setElectronCacheEntry(isElectron, *app.bundleId);
    return isElectron;
}

void EnhancedAXModeManager::setElectronCacheEntry(bool isElectron, const std::string& bundleIdentifier) {
    const auto path = electronCachePath();
    auto cache = readCache(services_.files, path);
    cache[bundleIdentifier] = isElectron;
    const std::string text = json::serialize(cache);
    auto written = services_.files.createDirectories(path.parent_path());
    if (written) written = services_.files.writeAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (written) return;
    const std::string description(platform::name(written.error()));
    services_.log.log(persistFailureLine, true);
    services_.log.log(description, true);
    if (services_.sendCrashReport && platform::boolean(services_.defaults, isCrashReportingEnabledKey).value_or(false))
        services_.sendCrashReport(std::string(persistFailureLine) + ": " + description);
}

std::vector<RunningApp> EnhancedAXModeManager::runningTargetApps() {
    std::vector<RunningApp> targets;
    for (auto& app : services_.workspace.runningApplications()) {
        if (!isElectronApp(app)) continue;
        if (contains(targetBundleIdentifiers(), app.bundleId.value_or(""))) targets.push_back(std::move(app));
    }
    return targets;
}

void EnhancedAXModeManager::setAttribute(const RunningApp& app, bool on) {
    const bool isBrowser = app.bundleId && contains(browsers(), *app.bundleId);
    auto& tree = services_.accessibility;
    // The answer is not looked at: an application that does not support it, or has quit, simply stays as it is.
    (void)tree.setAttribute(tree.application(app.pid), isBrowser ? "AXEnhancedUserInterface" : "AXManualAccessibility",
                            platform::AXValue(on));
}

void EnhancedAXModeManager::applyToRunningTargetApps(bool excludingFirefox) {
    for (const auto& app : runningTargetApps()) {
        if (excludingFirefox && app.bundleId.value_or("") == firefox) continue;
        setAttribute(app, true);
    }
}

void EnhancedAXModeManager::applyToApps(const std::vector<AccessibilityApp>& apps) {
    std::set<std::string> seen;
    for (const auto& listed : apps) {
        if (!seen.insert(listed.bundleIdentifier).second) continue;
        auto only = NSRunningApplication::runningApplication(services_.workspace, listed.bundleIdentifier);
        if (!only || !isElectronApp(*only)) continue;
        setAttribute(*only, true);
    }
}

void EnhancedAXModeManager::reapplyOnEveryChange(std::function<void()> apply) {
    apply();
    subscriberStorage_ += services_.runningApplicationsChanged.receiveOn(services_.mainQueue).subscribe(std::move(apply));
}

void EnhancedAXModeManager::enable(bool excludingFirefox) {
    reapplyOnEveryChange([this, excludingFirefox] { applyToRunningTargetApps(excludingFirefox); });
}

void EnhancedAXModeManager::enableForApps(std::vector<AccessibilityApp> apps) {
    reapplyOnEveryChange([this, apps = std::move(apps)] { applyToApps(apps); });
}

void EnhancedAXModeManager::disable() {
    for (const auto& app : runningTargetApps()) setAttribute(app, false);
    subscriberStorage_.clear();
}

} // namespace quillory
