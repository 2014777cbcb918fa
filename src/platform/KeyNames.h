#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillory::platform {

// The keys named by their position whatever the layout, with the character each types ("" for none).
struct FixedKey {
    std::uint16_t code;
    const char* name;
    const char* plain;
};
std::span<const FixedKey> fixedKeys();
const FixedKey* fixedKey(std::uint16_t code);

// The name of the character key that types `plain` without modifiers ("a", "1", "comma"); none for a
// character that is no key of the program's (such as "ß").
std::optional<std::string> keyNameForTypedCharacter(std::string_view plain);
// The other way round: the character a character key of that name types without modifiers ("," for "comma").
std::optional<std::string> typedCharacterForKeyName(std::string_view name);

// The name of the character key at the code's place, whatever the layout types there: the key of the code's
// row in the program's key table ("leftBracket" for 0x21, "section" for 0x0A). A layout key whose character is
// no key of the program's (such as "ü") is named so; none for codes of no character key.
std::optional<std::string> positionKeyName(std::uint16_t code);

} // namespace quillory::platform
