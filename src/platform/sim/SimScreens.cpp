#include "platform/sim/SimScreens.h"

namespace quillory::sim {

using Lock = std::lock_guard<std::recursive_mutex>;

SimScreen SimScreens::defaultScreen() { return {{{0, 0}, {1440, 900}}, {{0, 25}, {1440, 875}}}; }

std::vector<platform::ScreenInfo> SimScreens::screens() const {
    Lock lock(model_.mutex);
    std::vector<platform::ScreenInfo> out;
    for (auto& s : model_.screens) out.push_back({model_.flipped(s.frame), model_.flipped(s.visibleFrame)});
    return out;
}

void SimScreens::setScreens(std::vector<SimScreen> screens) {
    Lock lock(model_.mutex);
    model_.screens = std::move(screens);
}

void SimScreens::addScreen(SimScreen screen) {
    Lock lock(model_.mutex);
    model_.screens.push_back(screen);
}

void SimScreens::removeScreen(std::size_t index) {
    Lock lock(model_.mutex);
    if (index < model_.screens.size()) model_.screens.erase(model_.screens.begin() + static_cast<std::ptrdiff_t>(index));
}

std::optional<std::vector<platform::WindowInfo>> SimWindowList::onScreenWindows() const {
    if (unreadable_) return std::nullopt;
    Lock lock(model_.mutex);
    std::vector<platform::WindowInfo> out;
    for (auto number : model_.zOrder) {
        auto& w = model_.windows.at(number);
        if (!model_.isWindowVisible(w)) continue;
        auto& app = *model_.apps[w.app];
        out.push_back({w.number, app.pid, w.frame, app.name, w.layer});
    }
    return out;
}

std::uint64_t SimInputState::currentModifierFlags() const {
    Lock lock(model_.mutex);
    return model_.heldFlags;
}

// Bottom-left for a point: y' = primary height − y − 1, the inverse of the flip the screen helpers apply.
Point SimInputState::mouseLocation() const {
    Lock lock(model_.mutex);
    return {model_.pointer.x, model_.primaryHeight() - model_.pointer.y - 1};
}

} // namespace quillory::sim
