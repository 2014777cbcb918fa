#pragma once

#include "platform/RecentCalls.h"
#include "platform/Telemetry.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quillory::platform {

struct AnalyticsEvent {
    std::string name;
    std::optional<PropertyMap> properties;
    friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

// The Linux build's analytics: sends nothing, keeps the latest calls.
class NullAnalytics final : public Analytics {
public:
    struct Initialized {
        std::string apiKey, userId;
        friend bool operator==(const Initialized&, const Initialized&) = default;
    };
    struct SessionEventsEnabled {
        friend bool operator==(const SessionEventsEnabled&, const SessionEventsEnabled&) = default;
    };
    struct Identified {
        PropertyMap properties;
        friend bool operator==(const Identified&, const Identified&) = default;
    };
    using Call = std::variant<Initialized, SessionEventsEnabled, AnalyticsEvent, Identified>;

    void initialize(std::string apiKey, std::string userId) override {
        record_.add(Initialized{std::move(apiKey), std::move(userId)});
    }
    void enableAutomaticSessionEvents() override { record_.add(SessionEventsEnabled{}); }
    void logEvent(std::string name, std::optional<PropertyMap> properties) override {
        record_.add(AnalyticsEvent{std::move(name), std::move(properties)});
    }
    void identify(PropertyMap properties) override { record_.add(Identified{std::move(properties)}); }

    const std::deque<Call>& calls() const { return record_.calls(); }
    // Only the logged events, in order.
    std::vector<AnalyticsEvent> events() const {
        std::vector<AnalyticsEvent> events;
        for (auto& call : record_.calls())
            if (auto* event = std::get_if<AnalyticsEvent>(&call)) events.push_back(*event);
        return events;
    }
    void clear() { record_.clear(); }

private:
    RecentCalls<Call> record_;
};

} // namespace quillory::platform
