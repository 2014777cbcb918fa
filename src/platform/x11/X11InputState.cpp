#include "platform/x11/X11InputState.h"

#include "platform/x11/KeyCodes.h"

#include <X11/XKBlib.h>

namespace quillory::x11 {

std::uint64_t X11InputState::currentModifierFlags() const {
    XkbStateRec state{};
    XkbGetState(connection_.display(), XkbUseCoreKbd, &state);
    return modifierFlagsForXState(state.mods);
}

Point X11InputState::mouseLocation() const {
    const auto p = connection_.pointer();
    // A point, where a frame's edge would flip to primary height − y: the pixel row below, as the screen helpers
    // that turn it back expect (primary height − y − 1).
    return {p.x, screens_.flipY(p.y) - 1};
}

} // namespace quillory::x11
