#pragma once

#include <cstdint>
#include <optional>

namespace quillory::x11 {

// The program's key codes are the macOS virtual key codes; each maps to the evdev code of the key in the same
// physical place (X key code = evdev code + 8).
std::optional<std::uint16_t> evdevCodeForKeyCode(std::uint16_t keyCode);
std::optional<std::uint16_t> keyCodeForEvdevCode(std::uint16_t evdev);
std::optional<unsigned> xKeyCodeForKeyCode(std::uint16_t keyCode);
std::optional<std::uint16_t> keyCodeForXKeyCode(unsigned xKeyCode);

// Modifier flags (Caps Lock 0x10000, Shift 0x20000, Control 0x40000, Option 0x80000, Command 0x100000) from an X
// modifier mask (Lock, Shift, Control, Mod1 = Alt, Mod4 = Super), and back.
std::uint64_t modifierFlagsForXState(unsigned state);
unsigned xStateForModifierFlags(std::uint64_t flags);

inline constexpr std::uint64_t controlModifierFlag = 0x40000;
inline constexpr std::uint64_t optionModifierFlag = 0x80000;
inline constexpr std::uint64_t commandModifierFlag = 0x100000;

// The modifier keys, left-hand ones, by flag: what a poster presses for each held flag.
std::optional<std::uint16_t> modifierKeyCodeForFlag(std::uint64_t flag);

} // namespace quillory::x11
