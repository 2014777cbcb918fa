#include "platform/sim/SimQuickOpenWindows.h"

namespace quillory::sim {

std::shared_ptr<platform::QuickOpenWindow> SimQuickOpenWindows::create(platform::QuickOpenOptions options,
                                                                       platform::QuickOpenDelegate& delegate) {
    auto window = std::make_shared<SimQuickOpenWindow>(std::move(options), delegate);
    windows_.push_back(window);
    return window;
}

} // namespace quillory::sim
