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

// The characters the system's menus use for keys that type none: the arrows and F1 to F35, as UTF-8.
inline constexpr char32_t upArrowFunctionKey = 0xF700, downArrowFunctionKey = 0xF701, leftArrowFunctionKey = 0xF702,
                          rightArrowFunctionKey = 0xF703, f1FunctionKey = 0xF704;
std::string functionKeyCharacter(char32_t character);

// A menu item's key equivalent for the key of that name ("a", "comma", "space", "return", "f5"): what the key types
// for the character keys, a control character for Return, Tab, Escape and the two Deletes, a function-key character
// for the arrows and F1 to F20. None for a key that has no such character (Home, Help, the keypad's Enter).
std::optional<std::string> keyEquivalentForKeyName(std::string_view name);

} // namespace quillory::platform
