#include "input/KeystrokeSystemEvent.h"

#include "elements/EventTexts.h"
#include "elements/Redaction.h"
#include "platform/KeyboardLayout.h"

namespace quillory {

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

} // namespace quillory
