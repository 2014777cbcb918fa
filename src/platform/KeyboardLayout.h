#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::platform {

inline constexpr std::uint64_t shiftModifierFlag = 0x20000;
inline constexpr std::uint64_t capsLockModifierFlag = 0x10000;

// Key codes, key names and characters in the current layout. Key names are the stored names of the
// program's keys; the platform layer knows no model type.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    virtual std::optional<std::string> keyNameForCode(std::uint16_t code) const = 0;
    virtual std::optional<std::uint16_t> codeForKeyName(std::string_view name) const = 0;
    virtual std::optional<std::string> character(std::uint16_t code, std::uint64_t modifierFlags) const = 0;
    // The key that types this character without modifiers; a stored key name is accepted too (" " and "space").
    virtual std::optional<std::string> keyNameForCharacter(std::string_view character) const = 0;
};

} // namespace quillory::platform
