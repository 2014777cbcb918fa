#include "platform/sim/SimKeyboardLayout.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

constexpr std::uint64_t shift = platform::shiftModifierFlag;

TEST(SimKeyboardLayout, mapsKeysBothWaysPerLayout) {
    struct Case {
        const char* layout;
        const char* name;
        std::uint16_t code;
        const char* plain;
        const char* shifted;
    };
    const Case cases[] = {
        {"us-ansi", "a", 0x00, "a", "A"},    {"us-ansi", "1", 0x12, "1", "!"},   {"us-ansi", "z", 0x06, "z", "Z"},
        {"us-ansi", "minus", 0x1B, "-", "_"}, {"us-ansi", "space", 0x31, " ", " "},
        {"de", "a", 0x00, "a", "A"},         {"de", "1", 0x12, "1", "!"},        {"de", "2", 0x13, "2", "\""},
        {"de", "z", 0x10, "z", "Z"},         {"de", "y", 0x06, "y", "Y"},        {"de", "minus", 0x2C, "-", "_"},
        {"de", "comma", 0x2B, ",", ";"},     {"de", "section", 0x0A, "^", "°"},
    };
    SimKeyboardLayout layout;
    for (auto& c : cases) {
        ASSERT_TRUE(layout.setLayout(c.layout));
        SCOPED_TRACE(std::string(c.layout) + " " + c.name);
        EXPECT_EQ(layout.codeForKeyName(c.name), c.code);
        EXPECT_EQ(layout.keyNameForCode(c.code), c.name);
        EXPECT_EQ(layout.character(c.code, 0), c.plain);
        EXPECT_EQ(layout.character(c.code, shift), c.shifted);
    }
}

TEST(SimKeyboardLayout, layoutsDifferWhereTheirKeysDo) {
    SimKeyboardLayout us, de;
    ASSERT_TRUE(de.setLayout("de"));
    EXPECT_NE(us.character(0x13, shift), de.character(0x13, shift)); // "@" against "\""
    EXPECT_NE(us.codeForKeyName("y"), de.codeForKeyName("y"));
    // "ß" is no key of the program's: its key is the one of its place, and still types "ß".
    EXPECT_EQ(de.keyNameForCode(0x1B), "minus");
    EXPECT_EQ(de.character(0x1B, 0), "ß");
    EXPECT_EQ(de.keyNameForCode(0x21), "leftBracket");
    EXPECT_EQ(de.codeForKeyName("leftBracket"), 0x21);
    EXPECT_EQ(de.codeForKeyName("slash"), std::nullopt);
    EXPECT_FALSE(de.setLayout("dvorak"));
    EXPECT_EQ(de.layoutName(), "de");
}

TEST(SimKeyboardLayout, looksUpCharactersAndStoredNames) {
    SimKeyboardLayout layout;
    EXPECT_EQ(layout.keyNameForCharacter(" "), "space");
    EXPECT_EQ(layout.keyNameForCharacter("space"), "space");
    EXPECT_EQ(layout.keyNameForCharacter("return"), "return");
    EXPECT_EQ(layout.keyNameForCharacter("a"), "a");
    EXPECT_EQ(layout.keyNameForCharacter("1"), "1"); // the main key, not the keypad's
    EXPECT_EQ(layout.keyNameForCharacter("!"), std::nullopt);
    EXPECT_EQ(layout.keyNameForCharacter(""), std::nullopt);
    EXPECT_EQ(layout.character(0x00, platform::capsLockModifierFlag), "A");
    EXPECT_EQ(layout.character(0x12, platform::capsLockModifierFlag), "1");
    EXPECT_EQ(layout.character(0x60, 0), std::nullopt); // F5 types nothing
    EXPECT_EQ(layout.codeForKeyName("f5"), 0x60);
}

} // namespace
} // namespace quillory::sim
