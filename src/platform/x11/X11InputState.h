#pragma once

#include "platform/InputState.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Screens.h"

namespace quillory::x11 {

// The modifiers XKB holds (Caps Lock as locked) and the pointer, asked of the server on each call.
class X11InputState final : public platform::InputState {
public:
    X11InputState(X11Connection& connection, const X11Screens& screens) : connection_(connection), screens_(screens) {}
    std::uint64_t currentModifierFlags() const override;
    Point mouseLocation() const override;

private:
    X11Connection& connection_;
    const X11Screens& screens_;
};

} // namespace quillory::x11
