#pragma once

#include "platform/EventTapHost.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillory::platform {

enum class SynthType {
    keyDown,
    keyUp,
    leftDown,
    leftUp,
    rightDown,
    rightUp,
    otherDown,
    otherUp,
    mouseMoved,
    flagsChanged,
    scrollWheel,
};

constexpr std::string_view name(SynthType type) {
    switch (type) {
    case SynthType::keyDown: return "keyDown";
    case SynthType::keyUp: return "keyUp";
    case SynthType::leftDown: return "leftDown";
    case SynthType::leftUp: return "leftUp";
    case SynthType::rightDown: return "rightDown";
    case SynthType::rightUp: return "rightUp";
    case SynthType::otherDown: return "otherDown";
    case SynthType::otherUp: return "otherUp";
    case SynthType::mouseMoved: return "mouseMoved";
    case SynthType::flagsChanged: return "flagsChanged";
    case SynthType::scrollWheel: return "scrollWheel";
    }
    return "unknown";
}

// The input-layer event type number (EventTapHost.h) that an event of this kind carries.
constexpr std::uint32_t eventTypeNumber(SynthType type) {
    switch (type) {
    case SynthType::keyDown: return EventType::keyDown;
    case SynthType::keyUp: return EventType::keyUp;
    case SynthType::leftDown: return EventType::leftMouseDown;
    case SynthType::leftUp: return EventType::leftMouseUp;
    case SynthType::rightDown: return EventType::rightMouseDown;
    case SynthType::rightUp: return EventType::rightMouseUp;
    case SynthType::otherDown: return EventType::otherMouseDown;
    case SynthType::otherUp: return EventType::otherMouseUp;
    case SynthType::mouseMoved: return EventType::mouseMoved;
    case SynthType::flagsChanged: return EventType::flagsChanged;
    case SynthType::scrollWheel: return EventType::scrollWheel;
    }
    return EventType::null;
}

struct SynthEvent {
    SynthType type = SynthType::keyDown;
    std::uint16_t keyCode = 0;
    std::u16string unicode; // typed text carried by a key event, empty for none
    Point location;         // top-left global
    std::int64_t button = 0;
    std::int64_t clickState = 1;
    std::uint64_t flags = 0;
    std::int32_t wheel1 = 0, wheel2 = 0;
    bool pixelUnits = false;
    friend bool operator==(const SynthEvent&, const SynthEvent&) = default;
};

// Posts synthesized events at the input-device level, as if they came from the hardware.
class EventPoster {
public:
    virtual ~EventPoster() = default;
    virtual void post(const SynthEvent& event) = 0;
    // The same, asking `stopRequested` between the characters of a key event's text, where a poster types them
    // one by one: once it answers true, the rest of that text is left untyped.
    virtual void post(const SynthEvent& event, const std::function<bool()>& stopRequested) {
        (void)stopRequested;
        post(event);
    }
};

} // namespace quillory::platform
