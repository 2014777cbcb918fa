#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::platform {

inline constexpr std::uint64_t shiftModifierFlag = 0x20000;
inline constexpr std::uint64_t capsLockModifierFlag = 0x10000;
inline constexpr std::uint64_t controlModifierFlag = 0x40000;
inline constexpr std::uint64_t optionModifierFlag = 0x80000;
inline constexpr std::uint64_t commandModifierFlag = 0x100000;

// A key by its stored name and the modifier flags held with it.
struct NamedChord {
    std::string_view keyName;
    std::uint64_t modifierFlags;
};

// The system's own copy and paste shortcuts, which applications answer whatever the user's hotkeys are.
struct ClipboardChords {
    NamedChord copy;
    NamedChord paste;
};
inline constexpr ClipboardChords commandClipboardChords{{"c", commandModifierFlag}, {"v", commandModifierFlag}};
inline constexpr ClipboardChords controlClipboardChords{{"c", controlModifierFlag}, {"v", controlModifierFlag}};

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
    // Which chord copies and which pastes on this desktop; Command-C and Command-V unless it says otherwise.
    virtual ClipboardChords clipboardChords() const { return commandClipboardChords; }
};

} // namespace quillory::platform
