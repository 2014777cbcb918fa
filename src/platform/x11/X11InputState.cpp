#include "platform/x11/X11InputState.h"

#include "platform/x11/KeyCodes.h"

#include <X11/XKBlib.h>

namespace quillory::x11 {

std::uint64_t X11InputState::currentModifierFlags() const {
    XkbStateRec state{};
    XkbGetState(connection_.display(), XkbUseCoreKbd, &state);
    return modifierFlagsForXState(state.mods);
}

Point X11InputState::pointer() const {
    ::Window rootReturn = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(connection_.display(), connection_.root(), &rootReturn, &child, &x, &y, &wx, &wy, &mask);
    return {double(x), double(y)};
}

Point X11InputState::mouseLocation() const {
    const auto p = pointer();
    return {p.x, screens_.flipY(p.y)};
}

} // namespace quillory::x11
