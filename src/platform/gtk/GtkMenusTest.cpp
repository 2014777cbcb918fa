#include "platform/gtk/GtkMenus.h"

#include "platform/KeyboardLayout.h"

#include <gtest/gtest.h>

namespace quillory::gtk {
namespace {

TEST(GtkMenus, keyEquivalentsBecomeTheAcceleratorsOfTheirKeys) {
    constexpr std::uint64_t command = platform::commandModifierFlag, shift = platform::shiftModifierFlag,
                            option = 0x80000, control = platform::controlModifierFlag;
    struct Case {
        const char* key;
        std::uint64_t mask;
        std::optional<Accelerator> expected;
    };
    const auto accel = [](guint keyval, unsigned modifiers) {
        return std::optional<Accelerator>(Accelerator{keyval, static_cast<GdkModifierType>(modifiers)});
    };
    const Case cases[] = {
        {"d", command, accel(GDK_KEY_d, GDK_SUPER_MASK)},
        {"e", shift | command, accel(GDK_KEY_e, GDK_SHIFT_MASK | GDK_SUPER_MASK)},
        {"E", command, accel(GDK_KEY_e, GDK_SHIFT_MASK | GDK_SUPER_MASK)}, // an upper-case letter implies Shift
        {"\n", option | command, accel(GDK_KEY_Return, GDK_MOD1_MASK | GDK_SUPER_MASK)},
        {"\b", shift | command, accel(GDK_KEY_BackSpace, GDK_SHIFT_MASK | GDK_SUPER_MASK)},
        {" ", control, accel(GDK_KEY_space, GDK_CONTROL_MASK)},
        {",", command, accel(GDK_KEY_comma, GDK_SUPER_MASK)},
        {"return", control, accel(GDK_KEY_Return, GDK_CONTROL_MASK)}, // the hotkeys' key names
        {"space", 0, accel(GDK_KEY_space, 0)},
        {"f5", command, accel(GDK_KEY_F5, GDK_SUPER_MASK)},
        {"comma", command, accel(GDK_KEY_comma, GDK_SUPER_MASK)},
        {"leftArrow", 0, accel(GDK_KEY_Left, 0)},
        // The function-key characters the status menu's key equivalents carry.
        {"\uF708", option | command,
         accel(GDK_KEY_F5, GDK_MOD1_MASK | GDK_SUPER_MASK)},
        {"\uF700", 0, accel(GDK_KEY_Up, 0)},
        {"é", command, accel(gdk_unicode_to_keyval(0xE9), GDK_SUPER_MASK)},
        {"", command, std::nullopt},
        {"noSuchKey", command, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(acceleratorFor(c.key, c.mask), c.expected) << c.key;
}

} // namespace
} // namespace quillory::gtk
