#pragma once

#include <map>
#include <optional>
#include <string>

namespace quillory::platform {

using PropertyMap = std::map<std::string, std::string>;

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
