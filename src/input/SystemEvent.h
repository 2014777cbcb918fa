#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "elements/AccessibilityData.h"
#include "elements/AccessibilityWindow.h"
#include "elements/NeighboringElement.h"
#include "input/Event.h"
#include "model/AccessibilityApp.h"
#include "model/KeyboardKey.h"
#include "model/Modifier.h"

namespace quillory {

namespace platform {
class KeyboardLayout;
struct RawEvent;
} // namespace platform

// What a subscriber to the input taps asks for; categories only decide which taps run.
enum class SystemEventCategory : std::uint8_t { keyPress, modifiersChanged, mouseMoved, click, all };

// `consumed` removes a keyboard or flags event from the system's event stream.
enum class EventConsumptionStatus : std::uint8_t { consumed, unconsumed };

inline const std::set<std::uint32_t> mouseDownEventTypes{1, 3, 25};
inline const std::set<std::uint32_t> mouseUpEventTypes{2, 4, 26};

// A raw input event as logs show it: "<CGEvent type=leftMouseDown>".
std::string eventDescription(const platform::RawEvent& event);

// A record made from one input event.
class SystemEvent : public Event {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::systemEvent);

    SystemEvent(std::uint32_t eventType_, SystemTime timestamp_, AccessibilityDataType accessibilityData_)
        : eventType(eventType_), time(timestamp_), accessibilityData(std::move(accessibilityData_)) {
        addEventClass(eventClass);
    }

    std::uint32_t eventType;
    SystemTime time;
    AccessibilityDataType accessibilityData;

    SystemTime timestamp() const override { return time; }
};

// Records whose modifiers the event reducer fills in; both sets start empty.
class ModifiableSystemEvent : public SystemEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::modifiableSystemEvent);

    ModifiableSystemEvent(std::uint32_t eventType_, SystemTime timestamp_, AccessibilityDataType accessibilityData_)
        : SystemEvent(eventType_, timestamp_, std::move(accessibilityData_)) {
        addEventClass(eventClass);
    }
    ModifierSet activeModifiers;
    ModifierSet heldModifiers;
};

class GenericSystemEvent final : public SystemEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::genericSystemEvent);

    GenericSystemEvent(std::uint32_t eventType_, SystemTime timestamp_, AccessibilityDataType accessibilityData_)
        : SystemEvent(eventType_, timestamp_, std::move(accessibilityData_)) {
        addEventClass(eventClass);
    }
    std::string typeName() const override { return "GenericSystemEvent"; }
    EventProperties properties() const override;
    // "<GenericSystemEvent, type: keyUp>"
    std::string description(const LocaleSettings& locale) const override;
};

class PasteSystemEvent final : public SystemEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::pasteSystemEvent);

    PasteSystemEvent(std::uint32_t eventType_, SystemTime timestamp_, AccessibilityDataType accessibilityData_,
                     std::string pastedText_)
        : SystemEvent(eventType_, timestamp_, std::move(accessibilityData_)), pastedText(std::move(pastedText_)) {
        addEventClass(eventClass);
    }

    std::string pastedText;

    std::string typeName() const override { return "PasteSystemEvent"; }
    EventProperties properties() const override;
};

class MouseMovedSystemEvent final : public SystemEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::mouseMovedSystemEvent);

    MouseMovedSystemEvent(std::uint32_t eventType_, SystemTime timestamp_, AccessibilityDataType accessibilityData_,
                          Point location_)
        : SystemEvent(eventType_, timestamp_, std::move(accessibilityData_)), location(location_) {
        addEventClass(eventClass);
    }

    Point location;

    std::string typeName() const override { return "MouseMovedSystemEvent"; }
    EventProperties properties() const override;
};

class ModifiersChangedSystemEvent final : public SystemEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::modifiersChangedSystemEvent);

    ModifiersChangedSystemEvent(std::uint32_t eventType_, SystemTime timestamp_,
                                AccessibilityDataType accessibilityData_, ModifierSet activeModifiers_)
        : SystemEvent(eventType_, timestamp_, std::move(accessibilityData_)),
          activeModifiers(std::move(activeModifiers_)) {
        addEventClass(eventClass);
    }

    ModifierSet activeModifiers;

    std::string typeName() const override { return "ModifiersChangedSystemEvent"; }
    EventProperties properties() const override;
};

} // namespace quillory
