#pragma once

#include "platform/Telemetry.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quillory::platform {

// Nothing leaves the machine: the Linux build's telemetry keeps what it was given, for tests and for a look in a
// debugger. Only the latest calls are kept, so a long-running process does not grow.
template <class Call>
class RecentCalls {
public:
    static constexpr std::size_t kept = 256;
    void add(Call call) {
        if (calls_.size() == kept) calls_.pop_front();
        calls_.push_back(std::move(call));
    }
    const std::deque<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

private:
    std::deque<Call> calls_;
};

struct AnalyticsEvent {
    std::string name;
    std::optional<PropertyMap> properties;
    friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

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

class NullCrashReporter final : public CrashReporter {
public:
    struct Started {
        std::string endpoint;
        bool debug = false;
        friend bool operator==(const Started&, const Started&) = default;
    };
    struct UserSet {
        std::string id;
        friend bool operator==(const UserSet&, const UserSet&) = default;
    };
    struct Message {
        std::string text;
        friend bool operator==(const Message&, const Message&) = default;
    };
    using Call = std::variant<Started, UserSet, Message>;

    void start(std::string endpoint, bool debug) override { record_.add(Started{std::move(endpoint), debug}); }
    void setUser(std::string id) override { record_.add(UserSet{std::move(id)}); }
    void captureMessage(std::string message) override { record_.add(Message{std::move(message)}); }

    const std::deque<Call>& calls() const { return record_.calls(); }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (auto& call : record_.calls())
            if (auto* message = std::get_if<Message>(&call)) texts.push_back(message->text);
        return texts;
    }
    void clear() { record_.clear(); }

private:
    RecentCalls<Call> record_;
};

} // namespace quillory::platform
