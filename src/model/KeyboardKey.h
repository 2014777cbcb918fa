#pragma once

#include "model/EnumNames.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

namespace platform {
class KeyboardLayout;
}

// One case per physical key. The declaration order is fixed: steps pick keys by their place
// in it, and stored keys are their raw names, which never change.
enum class KeyboardKey : std::uint8_t {
    a, s, d, f, h, g, z, x, c, v, b, q, w, e, r, y, t,                           // 0-16
    one, two, three, four, six, five, equal, nine, seven, minus, eight, zero,    // 17-28
    rightBracket,                                                                // 29
    o, u,                                                                        // 30, 31
    leftBracket,                                                                 // 32
    i, p, l, j,                                                                  // 33-36
    quote,                                                                       // 37
    k,                                                                           // 38
    semicolon, backslash, comma, slash,                                          // 39-42
    n, m,                                                                        // 43, 44
    period, grave,                                                               // 45, 46
    keypadDecimal, keypadMultiply, keypadPlus,                                   // 47-49
    keypadClear,                                                                 // 50
    keypadDivide,                                                                // 51
    keypadEnter,                                                                 // 52
    keypadMinus, keypadEquals,                                                   // 53, 54
    keypad0, keypad1, keypad2, keypad3, keypad4,                                 // 55-59
    keypad5, keypad6, keypad7, keypad8, keypad9,                                 // 60-64
    returnKey,                                                                   // 65
    tab,                                                                         // 66
    space,                                                                       // 67
    deleteKey,                                                                   // 68
    escape,                                                                      // 69
    f17, f18, f19, f20, f5, f6, f7, f3, f8, f9, f11, f13, f16, f14, f10, f12, f15,  // 70-86
    help,                                                                        // 87
    home,                                                                        // 88
    pageUp,                                                                      // 89
    forwardDelete,                                                               // 90
    f4,                                                                          // 91
    end,                                                                         // 92
    f2,                                                                          // 93
    pageDown,                                                                    // 94
    f1,                                                                          // 95
    leftArrow, rightArrow, downArrow, upArrow,                                   // 96-99
    yen, underscore, keypadComma,                                                // 100-102
    eisu, kana,                                                                  // 103, 104
    at, caret, colon,                                                            // 105-107
    section,                                                                     // 108
};

inline constexpr std::size_t keyboardKeyCount = 109;

// Every key in declaration order.
const std::array<KeyboardKey, keyboardKeyCount>& allKeyboardKeys();
// The key at a declaration index; none past the last key.
std::optional<KeyboardKey> keyboardKeyAt(std::size_t index);
inline std::size_t declarationIndex(KeyboardKey key) { return static_cast<std::size_t>(key); }

// The stored name ("a", "1", "return", "space", "f5", "keypad3", ...).
std::string_view rawValue(KeyboardKey key);
std::optional<KeyboardKey> keyboardKeyFromRawValue(std::string_view raw);

// The text users see for the key. Only Space depends on `spaceAsCharacter`: " " or "Space".
std::string displayName(KeyboardKey key, bool spaceAsCharacter = false);

// Each word's first letter upper-cased and its other letters lower-cased: "Page up" gives "Page Up", "RETURN"
// gives "Return". Words are separated by spaces.
std::string capitalizedWords(std::string_view words);

// True exactly for F1 to F20.
bool isFunctionKey(KeyboardKey key);

// Whether the key types a character (letters, digits, punctuation, the keypad's digits and operators, the
// space bar) rather than naming an action. Debug texts hide what such a key typed.
bool isTextKey(KeyboardKey key);
// F1 to F20, in number order.
const std::array<KeyboardKey, 20>& functionKeys();

// The order in which keys are asked for their shifted character; later keys win a tie.
const std::array<KeyboardKey, keyboardKeyCount>& shiftedCharacterScanOrder();

// What the key types with Shift held on the layout; none when it types nothing.
std::optional<std::string> shiftedCharacter(KeyboardKey key, const platform::KeyboardLayout& layout);

// From the character that Shift plus a key types on the layout back to that key. The space
// bar never has an entry, and a key whose code types nothing with Shift has none either.
std::map<std::string, KeyboardKey> buildShiftedCharacterMap(const platform::KeyboardLayout& layout);

// The shifted-character table of the layout that was current when it was first asked for;
// later layout changes are not reflected.
class ShiftedCharacterMap {
public:
    explicit ShiftedCharacterMap(const platform::KeyboardLayout& layout) : layout_(layout) {}
    const std::map<std::string, KeyboardKey>& table() const;
    std::optional<KeyboardKey> key(std::string_view character) const;

private:
    const platform::KeyboardLayout& layout_;
    mutable std::once_flag once_;
    mutable std::map<std::string, KeyboardKey> table_;
};

} // namespace quillory

namespace quillory::json {
template <> struct Codec<quillory::KeyboardKey> : quillory::RawValueCodec<quillory::KeyboardKey, &quillory::keyboardKeyFromRawValue> {};
} // namespace quillory::json
