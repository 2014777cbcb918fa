#include "input/SystemEvent.h"

#include "elements/EventTexts.h"
#include "elements/Redaction.h"
#include "platform/EventTapHost.h"
#include "platform/KeyboardLayout.h"

#include <algorithm>
#include <array>

namespace quillory {

std::string eventDescription(const platform::RawEvent& event) {
    return "<CGEvent type=" + eventTypeDescription(event.type) + ">";
}

EventProperties GenericSystemEvent::properties() const { return {{"type", eventTypeDescription(eventType)}}; }

std::string GenericSystemEvent::description(const LocaleSettings&) const {
    return "<GenericSystemEvent, type: " + eventTypeDescription(eventType) + ">";
}

EventProperties KeystrokeSystemEvent::properties() const {
    return {
        {"type", eventTypeDescription(eventType)},
        {"key", redactedKeyName(key)},
        {"activeModifiers", joinedRawValues(activeModifiers)},
        {"heldModifiers", joinedRawValues(heldModifiers)},
        {"accessibilityData", accessibilityData.description()},
    };
}

bool KeystrokeSystemEvent::hasOnlyTypingModifiers() const {
    return activeModifiers == ModifierSet{Modifier::shift} || activeModifiers == ModifierSet{Modifier::capsLock} ||
           activeModifiers == typingModifierSet;
}

bool KeystrokeSystemEvent::matches(std::string_view browserKeyString, const ModifierSet& browserModifiers,
                                   const platform::KeyboardLayout& layout) const {
    const bool shiftedTyping = hasOnlyTypingModifiers() && browserModifiers == ModifierSet{Modifier::shift};
    if (!shiftedTyping) {
        const auto name = layout.keyNameForCharacter(browserKeyString == " " ? "space" : browserKeyString);
        if (auto browserKey = name ? keyboardKeyFromRawValue(*name) : std::nullopt) {
            if (*browserKey != key) return false;
            return activeModifiers == browserModifiers;
        }
    }
    // Compare by the character the key types with Shift in the current layout.
    if (key == KeyboardKey::space) return false;
    const auto shifted = shiftedCharacter(key, layout);
    return shifted && *shifted == browserKeyString;
}

EventProperties PasteSystemEvent::properties() const {
    return {{"type", eventTypeDescription(eventType)}, {"pastedText", redactedText(pastedText)}};
}

ClickSystemEvent::ClickSystemEvent(Fields f)
    : ModifiableSystemEvent(f.eventType, f.timestamp, std::move(f.accessibilityData)), eventNumber(f.eventNumber),
      clickNumberState(f.clickNumberState), buttonNumber(f.buttonNumber), app(std::move(f.app)),
      window(std::move(f.window)), offsetLocation(f.offsetLocation), windowLocation(f.windowLocation),
      absoluteLocation(f.absoluteLocation), neighboringElements(std::move(f.neighboringElements)) {
    addEventClass(eventClass);
}

EventProperties ClickSystemEvent::properties() const {
    return {
        {"type", eventTypeDescription(eventType)},
        {"clickNumberState", std::to_string(clickNumberState)},
        {"eventNumber", std::to_string(eventNumber)},
        {"buttonNumber", mouseButtonDescription(buttonNumber)},
        {"offsetLocation", decimalDescription(offsetLocation)},
        {"windowLocation", decimalDescription(windowLocation)},
        {"absoluteLocation", decimalDescription(absoluteLocation)},
        {"didActivateApp", didActivateApp ? "true" : "false"},
        {"accessibilityData", accessibilityData.description()},
        {"activeModifiers", joinedRawValues(activeModifiers)},
        {"heldModifiers", joinedRawValues(heldModifiers)},
    };
}

EventProperties MouseMovedSystemEvent::properties() const { return {{"location", decimalDescription(location)}}; }

EventProperties ModifiersChangedSystemEvent::properties() const {
    return {{"type", eventTypeDescription(eventType)},
            {"activeModifiers", activeModifiers.empty() ? "none" : joinedRawValues(activeModifiers)}};
}

} // namespace quillory
