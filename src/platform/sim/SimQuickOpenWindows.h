#pragma once

#include "platform/QuickOpenWindow.h"
#include "platform/sim/SimQuickOpenWindow.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::sim {

class SimQuickOpenWindows final : public platform::QuickOpenWindows {
public:
    std::shared_ptr<platform::QuickOpenWindow> create(platform::QuickOpenOptions options,
                                                      platform::QuickOpenDelegate& delegate) override;
    // The windows made so far, oldest first.
    const std::vector<std::shared_ptr<SimQuickOpenWindow>>& windows() const { return windows_; }
    SimQuickOpenWindow* last() const { return windows_.empty() ? nullptr : windows_.back().get(); }

private:
    std::vector<std::shared_ptr<SimQuickOpenWindow>> windows_;
};

} // namespace quillory::sim
