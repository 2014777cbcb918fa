#include "platform/x11/X11WindowList.h"

#include "platform/x11/ClientWindows.h"

namespace quillory::x11 {

std::optional<std::vector<platform::WindowInfo>> X11WindowList::onScreenWindows() const {
    // Without a window manager that keeps the list there is nothing to read.
    if (!connection_.longs(connection_.root(), connection_.atom("_NET_CLIENT_LIST_STACKING"))) return std::nullopt;
    auto windows = clientWindows(connection_, true);
    std::vector<platform::WindowInfo> out;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->hidden) continue;
        auto identity = entries_.identify(it->pid, it->wmClass, it->wmInstance);
        out.push_back({static_cast<std::int64_t>(it->id), it->pid, it->frame, identity.name.value_or(""), it->layer});
    }
    return out;
}

} // namespace quillory::x11
