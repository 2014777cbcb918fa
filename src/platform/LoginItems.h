#pragma once

#include <string_view>

namespace quillory::platform {

// The programs the desktop starts when the user logs in.
class LoginItems {
public:
    virtual ~LoginItems() = default;
    // Registers (or removes) the launcher of that bundle identifier as a login item; false when that failed.
    // Removing one that is not registered succeeds.
    virtual bool setEnabled(std::string_view launcherBundleId, bool enabled) = 0;
};

} // namespace quillory::platform
