#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The two telemetry sinks: the crash reporter and the usage-analytics client.
namespace quillory::platform {

// The crash reporter. Callers check the user's consent; the reporter never does.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void start(std::string endpoint, bool debug) = 0;
    virtual void setUser(std::string id) = 0;
    virtual void captureMessage(std::string message) = 0;
};

// An event's or a user's property keeps its type: a flag is a Bool and a count a number, never their text.
using PropertyValue = std::variant<std::string, bool, std::int64_t, std::vector<std::string>, std::vector<std::int64_t>>;
using PropertyMap = std::map<std::string, PropertyValue>;

// The usage-analytics client. Callers check the user's consent; the client never does.
class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void initialize(std::string apiKey, std::string userId) = 0;
    virtual void enableAutomaticSessionEvents() = 0;
    virtual void logEvent(std::string name, std::optional<PropertyMap> properties) = 0;
    virtual void identify(PropertyMap properties) = 0;
};

} // namespace quillory::platform
