#include "platform/x11/KeyCodes.h"

#include "platform/KeyNames.h"

#include <gtest/gtest.h>

#include <set>

namespace quillory::x11 {

TEST(KeyCodes, mapsEveryNamedKeyOneToOneByPosition) {
    std::set<std::uint16_t> evdevSeen;
    for (const auto& key : platform::fixedKeys()) {
        auto evdev = evdevCodeForKeyCode(key.code);
        ASSERT_TRUE(evdev) << key.name;
        EXPECT_TRUE(evdevSeen.insert(*evdev).second) << key.name;
        EXPECT_EQ(keyCodeForEvdevCode(*evdev), key.code) << key.name;
    }
    // A few positions a user would check first: A, Z, Return, Escape, left arrow, F1.
    const std::pair<std::uint16_t, unsigned> known[] = {{0x00, 38}, {0x06, 52}, {0x24, 36}, {0x35, 9}, {0x7B, 113}, {0x7A, 67}};
    for (auto [code, x] : known) {
        EXPECT_EQ(xKeyCodeForKeyCode(code), x);
        EXPECT_EQ(keyCodeForXKeyCode(x), code);
    }
    EXPECT_FALSE(keyCodeForXKeyCode(7));
    EXPECT_FALSE(keyCodeForXKeyCode(255));
}

TEST(KeyCodes, modifierMasksRoundTrip) {
    const std::uint64_t all = 0x10000 | 0x20000 | controlModifierFlag | optionModifierFlag | commandModifierFlag;
    EXPECT_EQ(modifierFlagsForXState(xStateForModifierFlags(all)), all);
    // Num Lock (Mod2) is no modifier of the program's.
    EXPECT_EQ(modifierFlagsForXState((1u << 4) | (1u << 2)), controlModifierFlag);
}

} // namespace quillory::x11
