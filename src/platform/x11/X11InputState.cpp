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
    return {p.x, screens_.flipY(p.y)};
}

} // namespace quillory::x11
