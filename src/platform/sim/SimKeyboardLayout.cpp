#include "platform/sim/SimKeyboardLayout.h"

#include "platform/KeyNames.h"


namespace quillory::sim {

namespace {

struct CharKey {
    std::uint16_t code;
    const char* plain;
    const char* shifted;
};

// Main-block keys that type characters, in US positions.
constexpr CharKey usCharacterKeys[] = {
    {0x00, "a", "A"}, {0x01, "s", "S"}, {0x02, "d", "D"}, {0x03, "f", "F"}, {0x04, "h", "H"}, {0x05, "g", "G"},
    {0x06, "z", "Z"}, {0x07, "x", "X"}, {0x08, "c", "C"}, {0x09, "v", "V"}, {0x0B, "b", "B"}, {0x0C, "q", "Q"},
    {0x0D, "w", "W"}, {0x0E, "e", "E"}, {0x0F, "r", "R"}, {0x10, "y", "Y"}, {0x11, "t", "T"}, {0x12, "1", "!"},
    {0x13, "2", "@"}, {0x14, "3", "#"}, {0x15, "4", "$"}, {0x16, "6", "^"}, {0x17, "5", "%"}, {0x18, "=", "+"},
    {0x19, "9", "("}, {0x1A, "7", "&"}, {0x1B, "-", "_"}, {0x1C, "8", "*"}, {0x1D, "0", ")"}, {0x1E, "]", "}"},
    {0x1F, "o", "O"}, {0x20, "u", "U"}, {0x21, "[", "{"}, {0x22, "i", "I"}, {0x23, "p", "P"}, {0x25, "l", "L"},
    {0x26, "j", "J"}, {0x27, "'", "\""}, {0x28, "k", "K"}, {0x29, ";", ":"}, {0x2A, "\\", "|"}, {0x2B, ",", "<"},
    {0x2C, "/", "?"}, {0x2D, "n", "N"}, {0x2E, "m", "M"}, {0x2F, ".", ">"}, {0x32, "`", "~"},
};

constexpr CharKey deCharacterKeys[] = {
    {0x00, "a", "A"}, {0x01, "s", "S"}, {0x02, "d", "D"}, {0x03, "f", "F"}, {0x04, "h", "H"}, {0x05, "g", "G"},
    {0x06, "y", "Y"}, {0x07, "x", "X"}, {0x08, "c", "C"}, {0x09, "v", "V"}, {0x0B, "b", "B"}, {0x0C, "q", "Q"},
    {0x0D, "w", "W"}, {0x0E, "e", "E"}, {0x0F, "r", "R"}, {0x10, "z", "Z"}, {0x11, "t", "T"}, {0x12, "1", "!"},
    {0x13, "2", "\""}, {0x14, "3", "§"}, {0x15, "4", "$"}, {0x16, "6", "&"}, {0x17, "5", "%"}, {0x18, "´", "`"},
    {0x19, "9", ")"}, {0x1A, "7", "/"}, {0x1B, "ß", "?"}, {0x1C, "8", "("}, {0x1D, "0", "="}, {0x1E, "+", "*"},
    {0x1F, "o", "O"}, {0x20, "u", "U"}, {0x21, "ü", "Ü"}, {0x22, "i", "I"}, {0x23, "p", "P"}, {0x25, "l", "L"},
    {0x26, "j", "J"}, {0x27, "ä", "Ä"}, {0x28, "k", "K"}, {0x29, "ö", "Ö"}, {0x2A, "#", "'"}, {0x2B, ",", ";"},
    {0x2C, "-", "_"}, {0x2D, "n", "N"}, {0x2E, "m", "M"}, {0x2F, ".", ":"}, {0x32, "<", ">"}, {0x0A, "^", "°"},
};

template <std::size_t N> std::vector<SimKeyboardLayout::Key> buildKeys(const CharKey (&characterKeys)[N]) {
    std::vector<SimKeyboardLayout::Key> keys;
    for (const auto& k : characterKeys) {
        SimKeyboardLayout::Key key{k.code, platform::keyNameForTypedCharacter(k.plain), k.plain, k.shifted, false};
        key.letter = key.plain != key.shifted && key.shifted.size() >= 1 &&
                     ((key.plain.size() == 1 && key.plain[0] >= 'a' && key.plain[0] <= 'z') || key.plain == "ä" || key.plain == "ö" || key.plain == "ü");
        // A key whose character is no key of the program's ("ß", "ü") is the key of its place.
        key.namedByCharacter = key.name.has_value();
        if (!key.name) key.name = platform::positionKeyName(k.code);
        keys.push_back(std::move(key));
    }
    for (const auto& f : platform::fixedKeys()) keys.push_back({f.code, std::string(f.name), f.plain, f.plain, false, true});
    return keys;
}

} // namespace

SimKeyboardLayout::SimKeyboardLayout() { setLayout("us-ansi"); }

bool SimKeyboardLayout::isKnownLayout(std::string_view layoutName) { return layoutName == "us-ansi" || layoutName == "de"; }

bool SimKeyboardLayout::setLayout(std::string_view layoutName) {
    if (layoutName == "us-ansi")
        keys_ = buildKeys(usCharacterKeys);
    else if (layoutName == "de")
        keys_ = buildKeys(deCharacterKeys);
    else
        return false;
    name_ = std::string(layoutName);
    return true;
}

const SimKeyboardLayout::Key* SimKeyboardLayout::find(std::uint16_t code) const {
    for (const auto& key : keys_)
        if (key.code == code) return &key;
    return nullptr;
}

std::optional<std::string> SimKeyboardLayout::keyNameForCode(std::uint16_t code) const {
    auto* key = find(code);
    return key ? key->name : std::nullopt;
}

std::optional<std::uint16_t> SimKeyboardLayout::codeForKeyName(std::string_view name) const {
    // The key that types the name's character wins over one that only sits in its place.
    for (bool byCharacter : {true, false})
        for (const auto& key : keys_)
            if (key.namedByCharacter == byCharacter && key.name && *key.name == name) return key.code;
    return std::nullopt;
}

std::optional<std::string> SimKeyboardLayout::character(std::uint16_t code, std::uint64_t modifierFlags) const {
    auto* key = find(code);
    if (!key) return std::nullopt;
    bool shifted = (modifierFlags & platform::shiftModifierFlag) != 0 ||
                   (key->letter && (modifierFlags & platform::capsLockModifierFlag) != 0);
    const std::string& text = shifted ? key->shifted : key->plain;
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> SimKeyboardLayout::keyNameForCharacter(std::string_view character) const {
    if (character.empty()) return std::nullopt;
    for (const auto& key : keys_)
        if (key.name && key.plain == character) return key.name;
    if (codeForKeyName(character)) return std::string(character);
    return std::nullopt;
}

std::optional<SimKeyboardLayout::Stroke> SimKeyboardLayout::strokeForCharacter(std::string_view character) const {
    if (character.empty()) return std::nullopt;
    for (const auto& key : keys_)
        if (key.plain == character) return Stroke{key.code, 0};
    for (const auto& key : keys_)
        if (key.shifted == character && key.shifted != key.plain) return Stroke{key.code, platform::shiftModifierFlag};
    return std::nullopt;
}

} // namespace quillory::sim
