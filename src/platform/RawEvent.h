#pragma once

#include "core/Clock.h"
#include "platform/Types.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillory::platform {

// Event type numbers as the system's input layer reports them; a type mask holds bit (1 << type).
namespace EventType {
inline constexpr std::uint32_t null = 0;
inline constexpr std::uint32_t leftMouseDown = 1;
inline constexpr std::uint32_t leftMouseUp = 2;
inline constexpr std::uint32_t rightMouseDown = 3;
inline constexpr std::uint32_t rightMouseUp = 4;
inline constexpr std::uint32_t mouseMoved = 5;
inline constexpr std::uint32_t leftMouseDragged = 6;
inline constexpr std::uint32_t rightMouseDragged = 7;
inline constexpr std::uint32_t keyDown = 10;
inline constexpr std::uint32_t keyUp = 11;
inline constexpr std::uint32_t flagsChanged = 12;
inline constexpr std::uint32_t scrollWheel = 22;
inline constexpr std::uint32_t otherMouseDown = 25;
inline constexpr std::uint32_t otherMouseUp = 26;
inline constexpr std::uint32_t otherMouseDragged = 27;
inline constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
inline constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;
} // namespace EventType

// The integer fields a tap callback may read with RawEvent::field.
namespace EventField {
inline constexpr int mouseEventNumber = 0;
inline constexpr int mouseClickState = 1;
inline constexpr int mouseButtonNumber = 3;
inline constexpr int keyboardKeyCode = 9;
} // namespace EventField

// The bit a type occupies in a tap mask; the two tap-disabled notices have none, they reach a tap regardless.
constexpr std::uint64_t eventMaskBit(std::uint32_t type) { return type < 64 ? (std::uint64_t{1} << type) : 0; }

constexpr bool isMouseButtonEvent(std::uint32_t type) {
    return type == EventType::leftMouseDown || type == EventType::leftMouseUp || type == EventType::rightMouseDown ||
           type == EventType::rightMouseUp || type == EventType::otherMouseDown || type == EventType::otherMouseUp;
}

constexpr bool isMouseDownEvent(std::uint32_t type) {
    return type == EventType::leftMouseDown || type == EventType::rightMouseDown || type == EventType::otherMouseDown;
}

// One input event as a tap sees it.
struct RawEvent {
    std::uint32_t type = EventType::null;
    std::uint64_t flags = 0;
    Point location; // top-left global
    std::int64_t eventNumber = 0;
    std::int64_t clickState = 0;
    std::int64_t buttonNumber = 0;
    std::int64_t keyCode = 0;
    // What a key press types with its modifiers and the layout's group and shift level, AltGr included; empty when
    // the host cannot tell (the layout's own answer then stands) or the key types nothing.
    std::string characters;
    // When the event happened, as the system stamps it; none where the host cannot tell (handling time then).
    std::optional<SystemTime> timestamp;

    // Fields not listed in EventField read as 0, as the system answers for fields an event lacks.
    std::int64_t field(int which) const {
        switch (which) {
        case EventField::mouseEventNumber: return eventNumber;
        case EventField::mouseClickState: return clickState;
        case EventField::mouseButtonNumber: return buttonNumber;
        case EventField::keyboardKeyCode: return keyCode;
        default: return 0;
        }
    }
    friend bool operator==(const RawEvent&, const RawEvent&) = default;
};

} // namespace quillory::platform
