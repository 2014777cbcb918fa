#include "model/Keystroke.h"

#include "platform/InputState.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

json::Value parsed(std::string_view text) { return *json::parse(text); }

TEST(Keystroke, writesKeyThenModifiersAndReadsBack) {
    Keystroke hotkey{KeyboardKey::k, {Modifier::command, Modifier::shift}};
    auto object = hotkey.toJson();
    ASSERT_EQ(object.size(), 2u);
    EXPECT_EQ(object.begin()->key(), "key");
    EXPECT_EQ(object.at("key"), "k");
    EXPECT_EQ(Keystroke::fromJson(object), hotkey);
}

TEST(Keystroke, decodingFollowsSetSemantics) {
    auto a = Keystroke::fromJson(parsed(R"({"key":"a","modifiers":["shift","command"]})"));
    auto b = Keystroke::fromJson(parsed(R"({"key":"a","modifiers":["command","shift","shift"]})"));
    auto bare = Keystroke::fromJson(parsed(R"({"key":"a","modifiers":[]})"));
    ASSERT_TRUE(a && b && bare);
    EXPECT_EQ(*a, *b);
    EXPECT_TRUE(bare->modifiers.empty());
    EXPECT_NE(*bare, (Keystroke{KeyboardKey::a, {Modifier::command}}));
}

TEST(Keystroke, rejectsUnknownNamesAndMissingKeys) {
    for (auto text : {R"({"key":"a","modifiers":["hyper"]})", R"({"key":"notAKey","modifiers":[]})",
                      R"({"key":"a"})", R"({"modifiers":[]})", R"({"key":"a","modifiers":"command"})"})
        EXPECT_FALSE(Keystroke::fromJson(parsed(text))) << text;
}

// Hotkey displays keep the symbols; running text (step titles) names the Linux keys.
TEST(Modifier, displayStringsAndWords) {
    struct Case {
        std::optional<KeyboardKey> key;
        ModifierSet modifiers;
        std::string symbols;
        std::string words;
    };
    const Case cases[] = {
        {std::nullopt, {Modifier::command, Modifier::shift}, "⇧⌘", "Shift+Super"},
        {std::nullopt, {Modifier::command, Modifier::alt, Modifier::shift}, "⌥⇧⌘", "Alt+Shift+Super"},
        {std::nullopt, {Modifier::command, Modifier::control}, "⌃⌘", "Ctrl+Super"},
        {KeyboardKey::f5, {Modifier::fn, Modifier::command}, "⌘", "Super"},
        {KeyboardKey::a, {Modifier::fn, Modifier::command}, "Fn⌘", "Fn+Super"},
        {std::nullopt, {Modifier::capsLock, Modifier::command}, "Caps Lock⌘", "Caps Lock+Super"},
        {std::nullopt, {Modifier::bothShifts, Modifier::command}, "⇧⇧⌘", "Shift+Shift+Super"},
        {std::nullopt, {Modifier::bothCommands}, "⌘⌘", "Super+Super"},
        {std::nullopt, {Modifier::bothControls, Modifier::bothAlts}, "⌃⌃⌥⌥", "Ctrl+Ctrl+Alt+Alt"},
        {std::nullopt, {Modifier::fn}, "Fn", "Fn"},
        {KeyboardKey::f13, {Modifier::fn, Modifier::control}, "⌃", "Ctrl"},
        {KeyboardKey::escape, {Modifier::fn, Modifier::control}, "Fn⌃", "Fn+Ctrl"},
        {std::nullopt, {}, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayString(c.key, c.modifiers), c.symbols) << c.symbols;
        EXPECT_EQ(displayWords(c.key, c.modifiers), c.words) << c.symbols;
    }
}

TEST(Modifier, fromEventFlags) {
    struct Case {
        std::uint64_t flags;
        ModifierSet expected;
    };
    const Case cases[] = {
        {0x20000 | 0x2, {Modifier::shift}},
        {0x20000 | 0x2 | 0x4, {Modifier::bothShifts}},
        {0x10000 | 0x100000 | 0x8, {Modifier::capsLock, Modifier::command}},
        {0x100000 | 0x8 | 0x10, {Modifier::bothCommands}},
        {0x40000 | 0x1 | 0x2000, {Modifier::bothControls}},
        {0x80000 | 0x20 | 0x40, {Modifier::bothAlts}},
        {0x800000 | 0x80000, {Modifier::fn, Modifier::alt}},
        {0x2 | 0x4, {}},  // device bits without the shift bit
    };
    for (const auto& c : cases) EXPECT_EQ(modifiersFromEventFlags(c.flags), c.expected) << std::hex << c.flags;
}

TEST(ModifierFlags, withoutDeviceBitsEachModifierGivesItsOwnFlagAndABothCaseItsSingleCases) {
    EXPECT_EQ(eventFlagsWithoutDeviceBits({}), 0u);
    EXPECT_EQ(eventFlagsWithoutDeviceBits({Modifier::command, Modifier::shift}), 0x120000u);
    EXPECT_EQ(eventFlagsWithoutDeviceBits({Modifier::bothControls, Modifier::bothAlts, Modifier::bothShifts,
                                           Modifier::bothCommands}),
              0x1E0000u);
    EXPECT_EQ(eventFlagsWithoutDeviceBits({Modifier::fn, Modifier::capsLock}), 0x810000u);
    for (auto modifier : allModifiers) {
        const auto single = modifiersFromEventFlags(eventFlagsWithoutDeviceBits({modifier}));
        ASSERT_EQ(single.size(), 1u) << rawValue(modifier);
    }
}

class HeldFlags final : public platform::InputState {
public:
    explicit HeldFlags(std::uint64_t flags) : flags_(flags) {}
    std::uint64_t currentModifierFlags() const override { return flags_; }
    platform::Point mouseLocation() const override { return {}; }

private:
    std::uint64_t flags_;
};

TEST(Modifier, currentModifiersNeverReportPairsOrFn) {
    EXPECT_EQ(currentModifiers(HeldFlags(0x10000 | 0x20000 | 0x2)), (ModifierSet{Modifier::capsLock, Modifier::shift}));
    EXPECT_EQ(currentModifiers(HeldFlags(0x100000 | 0x8 | 0x10)), ModifierSet{Modifier::command});
    EXPECT_EQ(currentModifiers(HeldFlags(0x800000)), ModifierSet{});
}

TEST(Modifier, rawValuesRoundTripAndJoin) {
    for (Modifier m : allModifiers) EXPECT_EQ(modifierFromRawValue(rawValue(m)), m);
    EXPECT_EQ(modifierFromRawValue("Command"), std::nullopt);
    EXPECT_EQ(joinedRawValues({Modifier::shift, Modifier::command}), "shiftcommand");
    EXPECT_EQ(joinedRawValues({}), "");
}

} // namespace
} // namespace quillory
