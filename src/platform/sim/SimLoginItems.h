#pragma once

#include "platform/LoginItems.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quillory::sim {

struct LoginItemCall {
    std::string launcherBundleId;
    bool enabled = false;
    friend bool operator==(const LoginItemCall&, const LoginItemCall&) = default;
};

// The login items of the simulated desktop: every call is logged and answers as the test scripted it (success
// unless told otherwise); `simulateLogin` starts each registered launcher.
class SimLoginItems final : public platform::LoginItems {
public:
    bool setEnabled(std::string_view launcherBundleId, bool enabled) override;

    void failNextCalls(bool fail = true) { failing_ = fail; }
    const std::vector<LoginItemCall>& calls() const { return calls_; }
    bool isEnabled(std::string_view launcherBundleId) const { return enabled_.contains(std::string(launcherBundleId)); }

    // How a launcher starts; the test gives the launcher program's entry point.
    void setLauncherStarter(std::function<void(std::string_view launcherBundleId)> start) { start_ = std::move(start); }
    // The user logs in: the starter runs for every registered launcher, in identifier order.
    void simulateLogin();

private:
    std::vector<LoginItemCall> calls_;
    std::set<std::string> enabled_;
    bool failing_ = false;
    std::function<void(std::string_view)> start_;
};

} // namespace quillory::sim
