#pragma once

#include <string>

namespace quillory::platform {

// The crash reporter. Callers check the user's consent; the reporter never does.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void start(std::string endpoint, bool debug) = 0;
    virtual void setUser(std::string id) = 0;
    virtual void captureMessage(std::string message) = 0;
};

} // namespace quillory::platform
