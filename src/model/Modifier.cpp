#include "model/Modifier.h"

#include "model/EnumNames.h"
#include "model/KeyboardKey.h"
#include "model/Localized.h"

#include <algorithm>

namespace quillory {
namespace {

constexpr std::array<std::string_view, 10> rawNames{
    "capsLock", "shift", "control", "alt", "command", "fn", "bothShifts", "bothControls", "bothAlts", "bothCommands",
};

std::size_t displayPosition(Modifier modifier) {
    return static_cast<std::size_t>(std::find(modifierDisplayOrder.begin(), modifierDisplayOrder.end(), modifier) -
                                    modifierDisplayOrder.begin());
}

} // namespace

std::string_view rawValue(Modifier modifier) { return enumName(rawNames, modifier); }

std::optional<Modifier> modifierFromRawValue(std::string_view raw) { return enumFromName<Modifier>(rawNames, raw); }

std::string modifierSetDebugText(const ModifierSet& modifiers) {
    std::string out = "[";
    for (Modifier m : modifiers) {
        if (out.size() > 1) out += ", ";
        out += rawValue(m);
    }
    return out + "]";
}

std::string joinedRawValues(const ModifierSet& modifiers) {
    std::string out;
    for (Modifier m : modifiers) out += rawValue(m);
    return out;
}

std::string symbol(Modifier modifier) {
    switch (modifier) {
    case Modifier::capsLock: return localized("Caps Lock");
    case Modifier::shift: return "\u21E7";
    case Modifier::control: return "\u2303";
    case Modifier::alt: return "\u2325";
    case Modifier::command: return "\u2318";
    case Modifier::fn: return "Fn";
    case Modifier::bothShifts: return "\u21E7\u21E7";
    case Modifier::bothControls: return "\u2303\u2303";
    case Modifier::bothAlts: return "\u2325\u2325";
    case Modifier::bothCommands: return "\u2318\u2318";
    }
    return {};
}

std::vector<Modifier> sortedForDisplay(const ModifierSet& modifiers) {
    std::vector<Modifier> sorted(modifiers.begin(), modifiers.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](Modifier a, Modifier b) { return displayPosition(a) < displayPosition(b); });
    return sorted;
}

std::string keyWord(Modifier modifier) {
    switch (modifier) {
    case Modifier::capsLock: return localized("Caps Lock");
    case Modifier::shift: return localized("Shift");
    case Modifier::control: return localized("Ctrl");
    case Modifier::alt: return localized("Alt");
    case Modifier::command: return localized("Super");
    case Modifier::fn: return "Fn";
    case Modifier::bothShifts: return localized("Shift+Shift");
    case Modifier::bothControls: return localized("Ctrl+Ctrl");
    case Modifier::bothAlts: return localized("Alt+Alt");
    case Modifier::bothCommands: return localized("Super+Super");
    }
    return {};
}

namespace {

// Each shown modifier's text in display order, `separator` between them; Fn is implied by F1 to F20.
template <class Text>
std::string joinedForDisplay(std::optional<KeyboardKey> key, const ModifierSet& modifiers, Text text,
                             std::string_view separator) {
    const bool dropFn = key && isFunctionKey(*key);
    std::string out;
    for (Modifier m : sortedForDisplay(modifiers)) {
        if (dropFn && m == Modifier::fn) continue;
        if (!out.empty()) out += separator;
        out += text(m);
    }
    return out;
}

} // namespace

std::string displayString(std::optional<KeyboardKey> key, const ModifierSet& modifiers) {
    return joinedForDisplay(key, modifiers, [](Modifier m) { return symbol(m); }, "");
}

std::string displayWords(std::optional<KeyboardKey> key, const ModifierSet& modifiers) {
    return joinedForDisplay(key, modifiers, [](Modifier m) { return keyWord(m); }, "+");
}

namespace {

struct EventFlagRow {
    std::uint64_t bit;
    Modifier single;
    std::uint64_t bothMask;  // 0: the row has no both-keys case
    Modifier both;
};
constexpr std::array<EventFlagRow, 6> eventFlagRows{{
    {0x10000, Modifier::capsLock, 0, Modifier::capsLock},
    {0x800000, Modifier::fn, 0, Modifier::fn},
    {0x20000, Modifier::shift, 0x20006, Modifier::bothShifts},
    {0x40000, Modifier::control, 0x42001, Modifier::bothControls},
    {0x80000, Modifier::alt, 0x80060, Modifier::bothAlts},
    {0x100000, Modifier::command, 0x100018, Modifier::bothCommands},
}};

} // namespace

std::uint64_t eventFlagsWithoutDeviceBits(const ModifierSet& modifiers) {
    std::uint64_t flags = 0;
    for (const auto& row : eventFlagRows)
        if (modifiers.contains(row.single) || (row.bothMask != 0 && modifiers.contains(row.both))) flags |= row.bit;
    return flags;
}

ModifierSet modifiersFromEventFlags(std::uint64_t flags) {
    ModifierSet result;
    for (const auto& row : eventFlagRows) {
        if (row.bothMask != 0 && (flags & row.bothMask) == row.bothMask)
            result.insert(row.both);
        else if (flags & row.bit)
            result.insert(row.single);
    }
    return result;
}

ModifierSet currentModifiersFromFlags(std::uint64_t flags) {
    static constexpr std::array<std::pair<std::uint64_t, Modifier>, 5> rows{{
        {0x10000, Modifier::capsLock},
        {0x20000, Modifier::shift},
        {0x40000, Modifier::control},
        {0x80000, Modifier::alt},
        {0x100000, Modifier::command},
    }};
    ModifierSet result;
    for (auto [bit, modifier] : rows)
        if (flags & bit) result.insert(modifier);
    return result;
}

} // namespace quillory

namespace quillory::json {

Result<ModifierSet> Codec<ModifierSet>::decode(const Value& value) {
    auto list = decodeArray(value, Codec<Modifier>::decode);
    if (!list) return std::unexpected(list.error());
    return ModifierSet(list->begin(), list->end());
}

Value Codec<ModifierSet>::encode(const ModifierSet& modifiers) {
    return encodeArray(modifiers, [](Modifier m) { return json::encode(m); });
}

} // namespace quillory::json
