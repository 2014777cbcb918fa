#pragma once

#include "model/EnumNames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

enum class KeyboardKey : std::uint8_t;

// Case order is fixed: it is the order the stored names are listed in and the order of a set's iteration.
enum class Modifier : std::uint8_t {
    capsLock,
    shift,
    control,
    alt,
    command,
    fn,
    bothShifts,
    bothControls,
    bothAlts,
    bothCommands,
};

// Iterates in case order; stored arrays and comparisons never depend on that order.
using ModifierSet = std::set<Modifier>;

inline constexpr std::array<Modifier, 10> allModifiers{
    Modifier::capsLock, Modifier::shift,      Modifier::control,      Modifier::alt,      Modifier::command,
    Modifier::fn,       Modifier::bothShifts, Modifier::bothControls, Modifier::bothAlts, Modifier::bothCommands,
};

// Wherever modifiers are shown they are sorted by their place here.
inline constexpr std::array<Modifier, 10> modifierDisplayOrder{
    Modifier::fn,    Modifier::control,    Modifier::bothControls, Modifier::alt,     Modifier::bothAlts,
    Modifier::shift, Modifier::bothShifts, Modifier::capsLock,     Modifier::command, Modifier::bothCommands,
};

// The modifier sets that typing alone produces are this set and its two one-member subsets.
inline const ModifierSet typingModifierSet{Modifier::shift, Modifier::capsLock};

// The stored name, equal to the case name.
std::string_view rawValue(Modifier modifier);
std::optional<Modifier> modifierFromRawValue(std::string_view raw);

// The raw values run together in the set's iteration order; "" for the empty set.
std::string joinedRawValues(const ModifierSet& modifiers);
// The raw values in the set's order for logs and debug texts: "[shift, command]", "[]".
std::string modifierSetDebugText(const ModifierSet& modifiers);

// The symbol shown for one modifier ("⌘", "⇧⇧", "Caps Lock").
std::string symbol(Modifier modifier);

// The modifiers' text in front of a key: symbols in display order without separator. Fn is
// left out when the key is one of the function keys F1 to F20.
std::string displayString(std::optional<KeyboardKey> key, const ModifierSet& modifiers);

// The Linux word for one modifier's key ("Super", "Shift+Shift" for both Shift keys, "Caps Lock").
std::string keyWord(Modifier modifier);

// The modifiers as running text names them for Linux users: their words in display order joined by "+"
// ("Ctrl+Shift+Super"), Fn left out as in `displayString`; "" for none.
std::string displayWords(std::optional<KeyboardKey> key, const ModifierSet& modifiers);

// The members sorted by their place in `modifierDisplayOrder`.
std::vector<Modifier> sortedForDisplay(const ModifierSet& modifiers);

// Modifiers of an input event's flags. A "both" case stands in for its single case when the
// device-dependent left and right bits are both set.
ModifierSet modifiersFromEventFlags(std::uint64_t flags);

// The flags a key press carries at least while exactly these modifiers are held: each modifier's own flag, a
// "both" case giving its single case's, never a left or right device bit.
std::uint64_t eventFlagsWithoutDeviceBits(const ModifierSet& modifiers);

// Modifiers held right now, from the current modifier flags. These flags do not tell left from
// right, so no "both" case and no Fn is ever reported.
ModifierSet currentModifiersFromFlags(std::uint64_t flags);

} // namespace quillory

namespace quillory::json {
template <> struct Codec<quillory::Modifier> : quillory::RawValueCodec<quillory::Modifier, &quillory::modifierFromRawValue> {};
// An array of raw values; repeated entries collapse into one member and an unknown name fails.
template <> struct Codec<quillory::ModifierSet> {
    static Result<quillory::ModifierSet> decode(const Value& value);
    static Value encode(const quillory::ModifierSet& modifiers);
};
} // namespace quillory::json
