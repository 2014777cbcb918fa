#include "platform/sim/SimLoginItems.h"

namespace quillory::sim {

bool SimLoginItems::setEnabled(std::string_view launcherBundleId, bool enabled) {
    calls_.push_back({std::string(launcherBundleId), enabled});
    if (failing_) return false;
    if (enabled)
        enabled_.emplace(launcherBundleId);
    else
        enabled_.erase(std::string(launcherBundleId));
    return true;
}

void SimLoginItems::simulateLogin() {
    if (!start_) return;
    for (const auto& id : enabled_) start_(id);
}

} // namespace quillory::sim
