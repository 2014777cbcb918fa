#include "platform/x11/KeyCompose.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <vector>

namespace quillory::x11 {

namespace {

using Outcome = KeyCompose::Outcome;

const char* const table = R"(<dead_acute> <e> : "é"
<dead_circumflex> <dead_acute> <e> : "ế"
<dead_circumflex> <e> : "ê"
<Multi_key> <o> <c> : "©"
)";

struct Case {
    const char* name;
    std::vector<std::uint32_t> keys;
    std::vector<KeyCompose::Result> results;
};

} // namespace

TEST(KeyCompose, followsSequencesToTheirCharacterOrTheirEnd) {
    const Case cases[] = {
        {"dead key and letter", {XKB_KEY_dead_acute, XKB_KEY_e}, {{Outcome::composing, ""}, {Outcome::composed, "é"}}},
        {"two dead keys", {XKB_KEY_dead_circumflex, XKB_KEY_dead_acute, XKB_KEY_e},
         {{Outcome::composing, ""}, {Outcome::composing, ""}, {Outcome::composed, "ế"}}},
        {"Compose key", {XKB_KEY_Multi_key, XKB_KEY_o, XKB_KEY_c},
         {{Outcome::composing, ""}, {Outcome::composing, ""}, {Outcome::composed, "©"}}},
        // Shift (or AltGr) held for the letter leaves the sequence as it is.
        {"modifier inside", {XKB_KEY_dead_acute, XKB_KEY_Shift_L, XKB_KEY_e},
         {{Outcome::composing, ""}, {Outcome::plain, ""}, {Outcome::composed, "é"}}},
        {"no sequence", {XKB_KEY_dead_acute, XKB_KEY_q, XKB_KEY_e},
         {{Outcome::composing, ""}, {Outcome::cancelled, ""}, {Outcome::plain, ""}}},
        {"letters alone", {XKB_KEY_e, XKB_KEY_o}, {{Outcome::plain, ""}, {Outcome::plain, ""}}},
    };
    for (const auto& c : cases) {
        auto compose = KeyCompose::fromText(table);
        ASSERT_TRUE(compose);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            const auto result = compose->press(c.keys[i]);
            EXPECT_EQ(result.outcome, c.results[i].outcome) << c.name << ", key " << i;
            EXPECT_EQ(result.text, c.results[i].text) << c.name << ", key " << i;
        }
        EXPECT_FALSE(compose->composing()) << c.name;
    }
}

TEST(KeyCompose, anErasedOrResetSequenceGoesOnFromWhatIsLeft) {
    auto compose = KeyCompose::fromText(table);
    ASSERT_TRUE(compose);
    compose->press(XKB_KEY_dead_circumflex);
    compose->press(XKB_KEY_dead_acute);
    EXPECT_TRUE(compose->eraseLast());
    EXPECT_EQ(compose->press(XKB_KEY_e).text, "ê");
    compose->press(XKB_KEY_dead_acute);
    EXPECT_FALSE(compose->eraseLast());
    EXPECT_EQ(compose->press(XKB_KEY_e).outcome, Outcome::plain);
    compose->press(XKB_KEY_dead_acute);
    compose->reset();
    EXPECT_FALSE(compose->composing());
    EXPECT_EQ(compose->press(XKB_KEY_e).outcome, Outcome::plain);
}

TEST(KeyCompose, theLocalesTableComposesTheCommonAccents) {
    auto compose = KeyCompose::forLocale();
    ASSERT_TRUE(compose) << "no X compose table for the locale";
    compose->press(XKB_KEY_dead_acute);
    EXPECT_EQ(compose->press(XKB_KEY_e).text, "é");
    compose->press(XKB_KEY_dead_diaeresis);
    EXPECT_EQ(compose->press(XKB_KEY_u).text, "ü");
}

} // namespace quillory::x11
