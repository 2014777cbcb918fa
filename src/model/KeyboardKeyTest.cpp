#include "model/KeyboardKey.h"

#include "platform/KeyboardLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace quillory {
namespace {

TEST(KeyboardKey, storedNamesAreUniqueAndRoundTrip) {
    std::set<std::string_view> seen;
    for (KeyboardKey key : allKeyboardKeys()) {
        EXPECT_TRUE(seen.insert(rawValue(key)).second) << rawValue(key);
        EXPECT_EQ(keyboardKeyFromRawValue(rawValue(key)), key);
    }
    EXPECT_EQ(seen.size(), keyboardKeyCount);
    EXPECT_EQ(rawValue(KeyboardKey::v), "v");
    EXPECT_EQ(rawValue(KeyboardKey::returnKey), "return");
    EXPECT_EQ(rawValue(KeyboardKey::deleteKey), "delete");
    EXPECT_EQ(rawValue(KeyboardKey::escape), "escape");
    // Steps pick keys by declaration index.
    EXPECT_EQ(keyboardKeyAt(8), KeyboardKey::c);
    EXPECT_EQ(keyboardKeyAt(67), KeyboardKey::space);
    EXPECT_EQ(keyboardKeyAt(keyboardKeyCount), std::nullopt);
}

TEST(KeyboardKey, displayNames) {
    const std::pair<KeyboardKey, std::string> cases[] = {
        {KeyboardKey::a, "a"},           {KeyboardKey::six, "6"},          {KeyboardKey::backslash, "\\"},
        {KeyboardKey::grave, "`"},       {KeyboardKey::keypad7, "7"},      {KeyboardKey::keypadDecimal, "."},
        {KeyboardKey::keypadMultiply, "*"}, {KeyboardKey::keypadEquals, "="}, {KeyboardKey::keypadComma, ","},
        {KeyboardKey::keypadEnter, "ENTER"}, {KeyboardKey::returnKey, "RETURN"}, {KeyboardKey::deleteKey, "DELETE"},
        {KeyboardKey::forwardDelete, "DELETE"}, {KeyboardKey::pageUp, "Page up"}, {KeyboardKey::f17, "F17"},
        {KeyboardKey::f1, "F1"},         {KeyboardKey::yen, "¥"},          {KeyboardKey::eisu, "Eisu"},
        {KeyboardKey::section, "Section"}, {KeyboardKey::upArrow, "UP"},   {KeyboardKey::space, "Space"},
    };
    for (const auto& [key, text] : cases) EXPECT_EQ(displayName(key), text) << rawValue(key);
    EXPECT_EQ(displayName(KeyboardKey::space, true), " ");
}

TEST(KeyboardKey, functionKeysAreExactlyF1ToF20) {
    std::set<KeyboardKey> fkeys(functionKeys().begin(), functionKeys().end());
    EXPECT_EQ(fkeys.size(), 20u);
    for (KeyboardKey key : allKeyboardKeys()) {
        std::string_view name = rawValue(key);
        bool looksLikeF = name.size() >= 2 && name[0] == 'f' && name[1] >= '1' && name[1] <= '9';
        EXPECT_EQ(isFunctionKey(key), looksLikeF) << name;
    }
    EXPECT_EQ(displayName(functionKeys()[19]), "F20");
}

TEST(KeyboardKey, scanOrderHoldsEveryKeyOnce) {
    std::set<KeyboardKey> keys(shiftedCharacterScanOrder().begin(), shiftedCharacterScanOrder().end());
    EXPECT_EQ(keys.size(), keyboardKeyCount);
}

// Shift+1 types "!" on the main row and on the keypad; Shift+space types " "; keypad 5 types nothing.
class TinyLayout final : public platform::KeyboardLayout {
public:
    std::optional<std::string> keyNameForCode(std::uint16_t) const override { return std::nullopt; }
    std::optional<std::uint16_t> codeForKeyName(std::string_view name) const override {
        static const std::map<std::string, std::uint16_t, std::less<>> codes{
            {"a", 0}, {"1", 18}, {"keypad1", 83}, {"space", 49}, {"keypad5", 87}};
        auto it = codes.find(name);
        if (it == codes.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> character(std::uint16_t code, std::uint64_t flags) const override {
        if (flags != platform::shiftModifierFlag) return std::nullopt;
        switch (code) {
        case 0: return "A";
        case 18:
        case 83: return "!";
        case 49: return " ";
        default: return std::nullopt;
        }
    }
    std::optional<std::string> keyNameForCharacter(std::string_view) const override { return std::nullopt; }
};

TEST(KeyboardKey, shiftedCharacterMapLetsTheLaterKeyWinAndSkipsSpace) {
    TinyLayout layout;
    ShiftedCharacterMap map(layout);
    EXPECT_EQ(map.key("A"), KeyboardKey::a);
    EXPECT_EQ(map.key("!"), KeyboardKey::keypad1);
    EXPECT_EQ(map.key(" "), std::nullopt);
    EXPECT_EQ(map.table().size(), 2u);
}

} // namespace
} // namespace quillory
