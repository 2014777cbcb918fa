#include "input/SystemEvent.h"

#include "elements/EventTexts.h"
#include "elements/Redaction.h"
#include "platform/KeyboardLayout.h"

#include <algorithm>
#include <array>

namespace quillory {
namespace {

std::string modifiersText(const ModifierSet& modifiers) { return joinedRawValues(modifiers); }

std::string keyText(KeyboardKey key) { return isTextKey(key) ? std::string(redactedKey) : std::string(rawValue(key)); }

} // namespace

bool isTextKey(KeyboardKey key) {
    using K = KeyboardKey;
    static constexpr std::array textKeys{
        K::a, K::b, K::c, K::d, K::e, K::f, K::g, K::h, K::i, K::j, K::k, K::l, K::m, K::n, K::o, K::p, K::q, K::r,
        K::s, K::t, K::u, K::v, K::w, K::x, K::y, K::z,
        K::zero, K::one, K::two, K::three, K::four, K::five, K::six, K::seven, K::eight, K::nine,
        K::equal, K::minus, K::rightBracket, K::leftBracket, K::quote, K::semicolon, K::backslash, K::comma, K::slash,
        K::period, K::grave,
        K::keypad0, K::keypad1, K::keypad2, K::keypad3, K::keypad4, K::keypad5, K::keypad6, K::keypad7, K::keypad8,
        K::keypad9,
        K::keypadDecimal, K::keypadMultiply, K::keypadPlus, K::keypadDivide, K::keypadMinus, K::keypadEquals,
        K::space, K::yen, K::underscore, K::at, K::caret, K::colon, K::keypadComma,
    };
    return std::find(textKeys.begin(), textKeys.end(), key) != textKeys.end();
}

EventProperties GenericSystemEvent::properties() const { return {{"type", eventTypeDescription(eventType)}}; }

std::string GenericSystemEvent::description(const LocaleSettings&) const {
    return "<GenericSystemEvent, type: " + eventTypeDescription(eventType) + ">";
}

EventProperties KeystrokeSystemEvent::properties() const {
    return {
        {"type", eventTypeDescription(eventType)},
        {"key", keyText(key)},
        {"activeModifiers", modifiersText(activeModifiers)},
        {"heldModifiers", modifiersText(heldModifiers)},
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
    const auto code = layout.codeForKeyName(rawValue(key));
    if (!code) return false;
    const auto shifted = layout.character(*code, platform::shiftModifierFlag);
    return shifted && *shifted == browserKeyString;
}

EventProperties PasteSystemEvent::properties() const {
    return {{"type", eventTypeDescription(eventType)}, {"pastedText", redactedText(pastedText)}};
}

ClickSystemEvent::ClickSystemEvent(Fields f)
    : ModifiableSystemEvent(f.eventType, f.timestamp, std::move(f.accessibilityData)), eventNumber(f.eventNumber),
      clickNumberState(f.clickNumberState), buttonNumber(f.buttonNumber), app(std::move(f.app)),
      window(std::move(f.window)), offsetLocation(f.offsetLocation), windowLocation(f.windowLocation),
      absoluteLocation(f.absoluteLocation), neighboringElements(std::move(f.neighboringElements)) {}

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
        {"activeModifiers", modifiersText(activeModifiers)},
        {"heldModifiers", modifiersText(heldModifiers)},
    };
}

EventProperties MouseMovedSystemEvent::properties() const { return {{"location", decimalDescription(location)}}; }

EventProperties ModifiersChangedSystemEvent::properties() const {
    return {{"type", eventTypeDescription(eventType)},
            {"activeModifiers", activeModifiers.empty() ? "none" : modifiersText(activeModifiers)}};
}

} // namespace quillory
