#include "platform/KeyNames.h"

#include <utility>

namespace quillory::platform {

namespace {

// The program's character keys, by the character they type.
struct NamedCharacter {
    const char* character;
    const char* name;
};
constexpr NamedCharacter characterKeyNames[] = {
    {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}, {"7", "7"}, {"8", "8"},
    {"9", "9"}, {"0", "0"}, {"=", "equal"}, {"-", "minus"}, {"]", "rightBracket"}, {"[", "leftBracket"},
    {"'", "quote"}, {";", "semicolon"}, {"\\", "backslash"}, {",", "comma"}, {"/", "slash"}, {".", "period"},
    {"`", "grave"},
};

// The character keys by code, with what each types on the layout the key codes are named after.
struct PlacedCharacter {
    std::uint16_t code;
    const char* character;
};
constexpr PlacedCharacter characterKeyPlaces[] = {
    {0x00, "a"}, {0x01, "s"}, {0x02, "d"}, {0x03, "f"}, {0x04, "h"}, {0x05, "g"}, {0x06, "z"}, {0x07, "x"},
    {0x08, "c"}, {0x09, "v"}, {0x0B, "b"}, {0x0C, "q"}, {0x0D, "w"}, {0x0E, "e"}, {0x0F, "r"}, {0x10, "y"},
    {0x11, "t"}, {0x12, "1"}, {0x13, "2"}, {0x14, "3"}, {0x15, "4"}, {0x16, "6"}, {0x17, "5"}, {0x18, "="},
    {0x19, "9"}, {0x1A, "7"}, {0x1B, "-"}, {0x1C, "8"}, {0x1D, "0"}, {0x1E, "]"}, {0x1F, "o"}, {0x20, "u"},
    {0x21, "["}, {0x22, "i"}, {0x23, "p"}, {0x25, "l"}, {0x26, "j"}, {0x27, "'"}, {0x28, "k"}, {0x29, ";"},
    {0x2A, "\\"}, {0x2B, ","}, {0x2C, "/"}, {0x2D, "n"}, {0x2E, "m"}, {0x2F, "."}, {0x32, "`"},
};

constexpr FixedKey fixedKeyTable[] = {
    {0x24, "return", "\r"}, {0x30, "tab", "\t"}, {0x31, "space", " "}, {0x33, "delete", "\x08"},
    {0x35, "escape", "\x1b"}, {0x41, "keypadDecimal", "."}, {0x43, "keypadMultiply", "*"},
    {0x45, "keypadPlus", "+"}, {0x47, "keypadClear", ""}, {0x4B, "keypadDivide", "/"},
    {0x4C, "keypadEnter", "\x03"}, {0x4E, "keypadMinus", "-"}, {0x51, "keypadEquals", "="},
    {0x52, "keypad0", "0"}, {0x53, "keypad1", "1"}, {0x54, "keypad2", "2"}, {0x55, "keypad3", "3"},
    {0x56, "keypad4", "4"}, {0x57, "keypad5", "5"}, {0x58, "keypad6", "6"}, {0x59, "keypad7", "7"},
    {0x5B, "keypad8", "8"}, {0x5C, "keypad9", "9"}, {0x40, "f17", ""}, {0x4F, "f18", ""}, {0x50, "f19", ""},
    {0x5A, "f20", ""}, {0x60, "f5", ""}, {0x61, "f6", ""}, {0x62, "f7", ""}, {0x63, "f3", ""}, {0x64, "f8", ""},
    {0x65, "f9", ""}, {0x67, "f11", ""}, {0x69, "f13", ""}, {0x6A, "f16", ""}, {0x6B, "f14", ""},
    {0x6D, "f10", ""}, {0x6F, "f12", ""}, {0x71, "f15", ""}, {0x72, "help", ""}, {0x73, "home", ""},
    {0x74, "pageUp", ""}, {0x75, "forwardDelete", "\x7f"}, {0x76, "f4", ""}, {0x77, "end", ""}, {0x78, "f2", ""},
    {0x79, "pageDown", ""}, {0x7A, "f1", ""}, {0x7B, "leftArrow", ""}, {0x7C, "rightArrow", ""},
    {0x7D, "downArrow", ""}, {0x7E, "upArrow", ""},
};

bool isAsciiLetter(std::string_view s) { return s.size() == 1 && s[0] >= 'a' && s[0] <= 'z'; }

} // namespace

std::optional<std::string> keyNameForTypedCharacter(std::string_view plain) {
    if (isAsciiLetter(plain)) return std::string(plain);
    for (const auto& entry : characterKeyNames)
        if (plain == entry.character) return std::string(entry.name);
    return std::nullopt;
}

std::optional<std::string> typedCharacterForKeyName(std::string_view name) {
    if (isAsciiLetter(name) || (name.size() == 1 && name[0] >= '0' && name[0] <= '9')) return std::string(name);
    for (const auto& entry : characterKeyNames)
        if (name == entry.name) return std::string(entry.character);
    return std::nullopt;
}

std::optional<std::string> positionKeyName(std::uint16_t code) {
    if (code == 0x0A) return std::string("section");
    for (const auto& place : characterKeyPlaces)
        if (place.code == code) return keyNameForTypedCharacter(place.character);
    return std::nullopt;
}

std::span<const FixedKey> fixedKeys() { return fixedKeyTable; }

const FixedKey* fixedKey(std::uint16_t code) {
    for (const auto& key : fixedKeyTable)
        if (key.code == code) return &key;
    return nullptr;
}

std::string functionKeyCharacter(char32_t c) {
    // Every function-key character lies in U+F700 to U+F8FF: three bytes of UTF-8.
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

std::optional<std::string> keyEquivalentForKeyName(std::string_view name) {
    struct Special {
        std::string_view name;
        std::string_view character;
    };
    static constexpr Special specials[] = {
        {"space", " "},     {"return", "\n"},    {"tab", "\t"},      {"escape", "\x1b"}, {"delete", "\x08"},
        {"forwardDelete", "\x7f"}, {"yen", "\u00a5"}, {"underscore", "_"}, {"at", "@"},  {"caret", "^"},
        {"colon", ":"},     {"section", "\u00a7"}, {"keypadComma", ","},
    };
    for (const auto& special : specials)
        if (name == special.name) return std::string(special.character);
    static constexpr std::pair<std::string_view, char32_t> arrows[] = {
        {"upArrow", upArrowFunctionKey}, {"downArrow", downArrowFunctionKey},
        {"leftArrow", leftArrowFunctionKey}, {"rightArrow", rightArrowFunctionKey}};
    for (auto [arrow, character] : arrows)
        if (name == arrow) return functionKeyCharacter(character);
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int number = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + (c - '0');
        }
        if (number < 1 || number > 20 || name[1] == '0') return std::nullopt;
        return functionKeyCharacter(f1FunctionKey + static_cast<char32_t>(number - 1));
    }
    if (auto character = typedCharacterForKeyName(name)) return character;
    for (const auto& fixed : fixedKeyTable) {
        // The keypad's digits and signs; its Enter and Clear name actions.
        if (name == fixed.name && name.starts_with("keypad") && fixed.plain[0] > ' ') return std::string(fixed.plain);
    }
    return std::nullopt;
}

} // namespace quillory::platform
