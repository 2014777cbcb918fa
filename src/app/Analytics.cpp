#include "app/Analytics.h"

#include "app/OnboardingView.h"
#include "model/Action.h"
#include "model/KeyboardKey.h"
#include "model/Modifier.h"
#include "store/GalleryMacroInstaller.h"
#include "store/Store.h"
#include "ui/main/KeystrokePillView.h"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

#include <unicode/calendar.h>

#include <algorithm>
#include <set>

namespace quillory {

namespace {

constexpr std::string_view amplitudeAPIKey = "AmplitudeAPIKey";

// The moment `days` calendar days before `now`, as the user's calendar counts them; none when it cannot say.
std::optional<SystemTime> daysBefore(SystemTime now, int days, const LocaleSettings& locale) {
    auto calendar = locale.makeCalendar();
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    calendar->setTime(static_cast<UDate>(ms), status);
    calendar->add(UCAL_DATE, -days, status);
    const UDate then = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return SystemTime(std::chrono::duration_cast<SystemTime::duration>(std::chrono::duration<double, std::milli>(then)));
}

} // namespace

platform::PropertyMap identityProperties(const std::vector<std::shared_ptr<Macro>>& macros,
                                         std::optional<SystemTime> lastRunAt, bool isCrashReportingEnabled,
                                         SystemTime now, const LocaleSettings& calendar) {
    std::vector<std::string> keybindings;
    std::vector<std::int64_t> uses;
    std::set<std::string> bundleIDs;
    std::int64_t totalUses = 0;
    bool hasBrowserActions = false;
    for (const auto& macro : macros) {
        if (const auto& hotkey = macro->keyboardShortcut.get()) keybindings.emplace_back(displayText(*hotkey));
        const auto runs = static_cast<std::int64_t>(macro->runLogs().size());
        uses.emplace_back(runs);
        totalUses += runs;
        for (const auto& step : macro->allActions()) {
            if (auto app = step->app()) bundleIDs.insert(app->bundleIdentifier);
            if (dynamic_cast<const BrowserAction*>(step.get())) hasBrowserActions = true;
        }
    }
    std::vector<std::string> apps(bundleIDs.begin(), bundleIDs.end());

    auto ranSince = [&](int days) {
        if (!lastRunAt) return false;
        const auto limit = daysBefore(now, days, calendar);
        return limit && *lastRunAt >= *limit;
    };
    // All three or none: without a calendar no limit counts.
    const bool canCount = daysBefore(now, 1, calendar).has_value();
    return {
        {"isCrashReportingEnabled", isCrashReportingEnabled},
        {"numMacros", static_cast<std::int64_t>(macros.size())},
        {"macroKeybindings", std::move(keybindings)},
        {"appBundleIDs", std::move(apps)},
        {"numMacroUses", std::move(uses)},
        {"totalNumMacroUses", totalUses},
        {"hasBrowserActions", hasBrowserActions},
        {"hasRunInLastDay", canCount && ranSince(1)},
        {"hasRunInLastWeek", canCount && ranSince(7)},
        {"hasRunInLastMonth", canCount && ranSince(28)},
    };
}

bool Analytics::isUsageDataCollectionEnabled() const {
    return platform::boolean(services_.defaults, isUsageDataCollectionEnabledKey).value_or(false);
}

void Analytics::setUpCrashReporting() {
    // A reporter started earlier in this process stays started.
    if (!services_.store.settings().isCrashReportingEnabled() || !services_.crashReporter) return;
    services_.crashReporter->start(services_.crashReporterEndpoint, true);
    services_.crashReporter->setUser(services_.store.settings().userID());
}

void Analytics::start(const std::string& userID) {
    if (!isUsageDataCollectionEnabled() || !services_.client) return;
    services_.client->enableAutomaticSessionEvents();
    services_.client->initialize(apiKey(), userID);
    services_.client->logEvent("appStart", std::nullopt);
    rollUpIdentity();
    // The timer of an earlier start is only let go of, as the roll-up checks the setting itself each time.
    identityRollupTimer = services_.mainQueue.repeating(identityRollupInterval, [this] { rollUpIdentity(); });
}

void Analytics::logEvent(std::string name, std::optional<platform::PropertyMap> properties) {
    // Read at every call, so switching usage data off stops events at once.
    if (!isUsageDataCollectionEnabled() || !services_.client) return;
    services_.client->logEvent(std::move(name), std::move(properties));
}

void Analytics::rollUpIdentity() {
    if (!isUsageDataCollectionEnabled() || !services_.client) return;
    auto& store = services_.store;
    services_.client->identify(identityProperties(store.macros.get(), store.settings().macroLastRunAt(store),
                                                  store.settings().isCrashReportingEnabled(),
                                                  services_.clock.wallNow(), services_.locale));
}

std::string Analytics::apiKey() const {
    if (auto config = services_.bundle.config())
        if (const auto* entry = config->find(amplitudeAPIKey))
            if (const auto* text = entry->get<std::string>()) return *text;
    return services_.bundle.infoString(amplitudeAPIKey).value_or("");
}

void Analytics::postOnboardingStartedEvent() {
    // Sent on every first launch, whatever the two permissions say: the web service expects it.
    const auto base = railsAppBaseURL(services_.bundle);
    if (base.empty() || !services_.http) {
        services_.log.log("Onboarding event not sent: no web service is configured", false);
        return;
    }
    const auto userID = services_.store.settings().userID();
    const std::string body = "userID=" + boost::urls::encode(userID, boost::urls::unreserved_chars);
    services_.http->post(appendingPathComponents(base, {"events", "onboarding_started"}),
                         "application/x-www-form-urlencoded", body);
}

} // namespace quillory
