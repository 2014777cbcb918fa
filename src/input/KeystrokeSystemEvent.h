#pragma once

#include "input/SystemEvent.h"
#include "model/KeyboardKey.h"
#include "model/Modifier.h"

#include <string>
#include <string_view>
#include <utility>

namespace quillory {

// A key press, with the characters it typed.
class KeystrokeSystemEvent final : public ModifiableSystemEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::keystrokeSystemEvent);

    KeystrokeSystemEvent(std::uint32_t eventType_, SystemTime timestamp_, AccessibilityDataType accessibilityData_,
                         KeyboardKey key_, std::string characters_ = {})
        : ModifiableSystemEvent(eventType_, timestamp_, std::move(accessibilityData_)), key(key_),
          characters(std::move(characters_)) {
        addEventClass(eventClass);
    }

    KeyboardKey key;
    // What the press typed on the layout of the moment (a key whose character is no key of the program's, such
    // as "ß", types it all the same); empty when nothing is known. Never logged.
    std::string characters;

    std::string typeName() const override { return "KeystrokeSystemEvent"; }
    EventProperties properties() const override;

    // The active modifiers are {shift}, {capsLock} or both: what typing alone produces.
    bool hasOnlyTypingModifiers() const;
    // Whether a browser key press with this key text and these modifiers is the same key press.
    bool matches(std::string_view browserKeyString, const ModifierSet& browserModifiers,
                 const platform::KeyboardLayout& layout) const;
};

} // namespace quillory
