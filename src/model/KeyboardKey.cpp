#include "model/KeyboardKey.h"

#include "core/Text.h"
#include "model/EnumNames.h"
#include "model/Localized.h"
#include "platform/KeyboardLayout.h"

#include <algorithm>

namespace quillory {
namespace {

constexpr std::array<std::string_view, keyboardKeyCount> rawNames{
    "a", "s", "d", "f", "h", "g", "z", "x", "c", "v", "b", "q", "w", "e", "r", "y", "t",
    "1", "2", "3", "4", "6", "5", "equal", "9", "7", "minus", "8", "0",
    "rightBracket",
    "o", "u",
    "leftBracket",
    "i", "p", "l", "j",
    "quote",
    "k",
    "semicolon", "backslash", "comma", "slash",
    "n", "m",
    "period", "grave",
    "keypadDecimal", "keypadMultiply", "keypadPlus",
    "keypadClear",
    "keypadDivide",
    "keypadEnter",
    "keypadMinus", "keypadEquals",
    "keypad0", "keypad1", "keypad2", "keypad3", "keypad4",
    "keypad5", "keypad6", "keypad7", "keypad8", "keypad9",
    "return",
    "tab",
    "space",
    "delete",
    "escape",
    "f17", "f18", "f19", "f20", "f5", "f6", "f7", "f3", "f8", "f9", "f11", "f13", "f16", "f14", "f10", "f12", "f15",
    "help",
    "home",
    "pageUp",
    "forwardDelete",
    "f4",
    "end",
    "f2",
    "pageDown",
    "f1",
    "leftArrow", "rightArrow", "downArrow", "upArrow",
    "yen", "underscore", "keypadComma",
    "eisu", "kana",
    "at", "caret", "colon",
    "section",
};

// Display texts of the keys that show a fixed character or number; empty where another rule applies.
constexpr std::array<std::string_view, keyboardKeyCount> fixedTexts{
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "1", "2", "3", "4", "6", "5", "=", "9", "7", "-", "8", "0",
    "]",
    "", "",
    "[",
    "", "", "", "",
    "'",
    "",
    ";", "\\", ",", "/",
    "", "",
    ".", "`",
    ".", "*", "+",
    "",
    "/",
    "",
    "-", "=",
    "0", "1", "2", "3", "4",
    "5", "6", "7", "8", "9",
    "", "", "", "", "",
    "F17", "F18", "F19", "F20", "F5", "F6", "F7", "F3", "F8", "F9", "F11", "F13", "F16", "F14", "F10", "F12", "F15",
    "", "", "", "",
    "F4",
    "",
    "F2",
    "",
    "F1",
    "", "", "", "",
    "¥", "_", ",",
    "", "",
    "@", "^", ":",
    "",
};

// The named keys whose words go through the string table.
std::optional<std::string_view> localizedWord(KeyboardKey key) {
    switch (key) {
    case KeyboardKey::keypadClear: return "CLEAR";
    case KeyboardKey::keypadEnter: return "ENTER";
    case KeyboardKey::returnKey: return "RETURN";
    case KeyboardKey::tab: return "TAB";
    case KeyboardKey::deleteKey:
    case KeyboardKey::forwardDelete: return "DELETE";
    case KeyboardKey::escape: return "ESCAPE";
    case KeyboardKey::help: return "HELP";
    case KeyboardKey::home: return "HOME";
    case KeyboardKey::pageUp: return "Page up";
    case KeyboardKey::end: return "END";
    case KeyboardKey::pageDown: return "Page down";
    case KeyboardKey::leftArrow: return "LEFT";
    case KeyboardKey::rightArrow: return "RIGHT";
    case KeyboardKey::downArrow: return "DOWN";
    case KeyboardKey::upArrow: return "UP";
    default: return std::nullopt;
    }
}

template <std::size_t N> constexpr std::array<KeyboardKey, N> keysAt(const std::array<int, N>& indices) {
    std::array<KeyboardKey, N> keys{};
    for (std::size_t i = 0; i < N; ++i) keys[i] = static_cast<KeyboardKey>(indices[i]);
    return keys;
}

} // namespace

const std::array<KeyboardKey, keyboardKeyCount>& allKeyboardKeys() {
    static constexpr auto keys = allCases<KeyboardKey, keyboardKeyCount>();
    return keys;
}

std::optional<KeyboardKey> keyboardKeyAt(std::size_t index) {
    if (index >= keyboardKeyCount) return std::nullopt;
    return static_cast<KeyboardKey>(index);
}

std::string_view rawValue(KeyboardKey key) { return enumName(rawNames, key); }

std::optional<KeyboardKey> keyboardKeyFromRawValue(std::string_view raw) { return enumFromName<KeyboardKey>(rawNames, raw); }

std::string capitalizedWords(std::string_view words) {
    std::string out;
    std::size_t start = 0;
    while (start <= words.size()) {
        auto end = std::min(words.find(' ', start), words.size());
        if (start > 0) out += ' ';
        out += text::capitalizedFirstCharacter(text::lowercased(words.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

std::string displayName(KeyboardKey key, bool spaceAsCharacter) {
    if (key == KeyboardKey::space) return spaceAsCharacter ? " " : "Space";
    if (auto word = localizedWord(key)) return localized(*word);
    switch (key) {
    case KeyboardKey::eisu:
    case KeyboardKey::kana:
    case KeyboardKey::section: return capitalizedWords(rawValue(key));
    default: break;
    }
    auto index = declarationIndex(key);
    if (index < keyboardKeyCount && !fixedTexts[index].empty()) return std::string(fixedTexts[index]);
    // Letter keys show their lower-case letter, which is their stored name.
    return std::string(rawValue(key));
}

const std::array<KeyboardKey, 20>& functionKeys() {
    static constexpr auto keys = keysAt<20>({95, 93, 77, 91, 74, 75, 76, 78, 79, 84, 80, 85, 81, 83, 86, 82, 70, 71, 72, 73});
    return keys;
}

bool isFunctionKey(KeyboardKey key) {
    const auto& keys = functionKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

const std::array<KeyboardKey, keyboardKeyCount>& shiftedCharacterScanOrder() {
    static const auto order = [] {
        std::array<KeyboardKey, keyboardKeyCount> keys{};
        std::size_t n = 0;
        auto add = [&](int from, int to) {
            for (int i = from; i <= to; ++i) keys[n++] = static_cast<KeyboardKey>(i);
        };
        // Letters, then digits and punctuation, keypad, the Japanese character keys, named keys, and last the
        // keys whose shifted characters matter least.
        add(0, 16), add(30, 31), add(33, 36), add(38, 38), add(43, 44);
        add(17, 29), add(32, 32), add(37, 37), add(39, 42), add(45, 46);
        add(47, 49), add(51, 64);
        add(100, 102), add(105, 107);
        add(50, 50), add(65, 99);
        add(103, 104), add(108, 108);
        return keys;
    }();
    return order;
}

std::optional<std::string> shiftedCharacter(KeyboardKey key, const platform::KeyboardLayout& layout) {
    auto code = layout.codeForKeyName(rawValue(key));
    if (!code) return std::nullopt;
    auto character = layout.character(*code, platform::shiftModifierFlag);
    if (!character || character->empty()) return std::nullopt;
    return character;
}

std::map<std::string, KeyboardKey> buildShiftedCharacterMap(const platform::KeyboardLayout& layout) {
    std::map<std::string, KeyboardKey> table;
    for (KeyboardKey key : shiftedCharacterScanOrder()) {
        if (key == KeyboardKey::space) continue;
        if (auto character = shiftedCharacter(key, layout)) table[*character] = key;
    }
    return table;
}

const std::map<std::string, KeyboardKey>& ShiftedCharacterMap::table() const {
    std::call_once(once_, [this] { table_ = buildShiftedCharacterMap(layout_); });
    return table_;
}

std::optional<KeyboardKey> ShiftedCharacterMap::key(std::string_view character) const {
    const auto& map = table();
    auto it = map.find(std::string(character));
    if (it == map.end()) return std::nullopt;
    return it->second;
}

bool isTextKey(KeyboardKey key) {
    using K = KeyboardKey;
    switch (key) {
    case K::a: case K::b: case K::c: case K::d: case K::e: case K::f: case K::g: case K::h: case K::i:
    case K::j: case K::k: case K::l: case K::m: case K::n: case K::o: case K::p: case K::q: case K::r:
    case K::s: case K::t: case K::u: case K::v: case K::w: case K::x: case K::y: case K::z:
    case K::zero: case K::one: case K::two: case K::three: case K::four: case K::five: case K::six:
    case K::seven: case K::eight: case K::nine:
    case K::equal: case K::minus: case K::rightBracket: case K::leftBracket: case K::quote: case K::semicolon:
    case K::backslash: case K::comma: case K::slash: case K::period: case K::grave:
    case K::keypad0: case K::keypad1: case K::keypad2: case K::keypad3: case K::keypad4: case K::keypad5:
    case K::keypad6: case K::keypad7: case K::keypad8: case K::keypad9:
    case K::keypadDecimal: case K::keypadMultiply: case K::keypadPlus: case K::keypadDivide:
    case K::keypadMinus: case K::keypadEquals:
    case K::space:
    case K::yen: case K::underscore: case K::at: case K::caret: case K::colon:
    case K::keypadComma: return true;
    default: return false;
    }
}

} // namespace quillory
