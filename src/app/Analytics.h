#pragma once

#include "core/Clock.h"
#include "core/LocaleSettings.h"
#include "core/Queue.h"
#include "model/LogSink.h"
#include "model/Macro.h"
#include "platform/Telemetry.h"
#include "platform/Bundle.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class Store;

// The hourly summary of the user's macros, each value in its own type: flags, counts, lists of texts and counts.
platform::PropertyMap identityProperties(const std::vector<std::shared_ptr<Macro>>& macros,
                                         std::optional<SystemTime> lastRunAt, bool isCrashReportingEnabled,
                                         SystemTime now, const LocaleSettings& calendar);

// Crash reports and usage analytics, each only while the user allows it, and the onboarding event for the web
// service. The Linux sinks keep everything on the machine, and with no web-service address nothing is posted.
// Main thread only.
class Analytics {
public:
    static constexpr auto identityRollupInterval = std::chrono::seconds(3600);

    struct Services {
        platform::UserDefaults& defaults;
        const platform::Bundle& bundle;
        RunLoop& mainQueue;
        const Clock& clock;
        const LocaleSettings& locale;
        LogSink& log;
        Store& store;
        // The analytics client's shared instance; none sends nothing.
        platform::Analytics* client = nullptr;
        platform::CrashReporter* crashReporter = nullptr;
        // None posts nothing.
        platform::HttpClient* http = nullptr;
        std::string crashReporterEndpoint = {};
    };

    explicit Analytics(Services services) : services_(std::move(services)) {}
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;
    ~Analytics() { identityRollupTimer.invalidate(); }

    void setUpCrashReporting();
    void start(const std::string& userID);
    void logEvent(std::string name, std::optional<platform::PropertyMap> properties = std::nullopt);
    void rollUpIdentity();
    // Config.plist's "AmplitudeAPIKey", else the information property list's; empty when neither has one.
    std::string apiKey() const;
    void postOnboardingStartedEvent();

    Timer identityRollupTimer;

private:
    bool isUsageDataCollectionEnabled() const;

    Services services_;
};

} // namespace quillory
