#include "elements/ToggleableWordPair.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(ToggleableWordPair, PairAndCaseStyleFollowTheTitle) {
    using P = ToggleableWordPair;
    const std::pair<const char*, std::optional<P>> cases[] = {
        {"Mute", P{"Mute", "Unmute"}},
        {"unmute microphone", P{"mute", "unmute"}},
        {"Disconnected", P{"Connect", "Disconnect"}},
        {"Muted", P{"Mute", "Unmute"}},
        {"MUTE", P{"Mute", "Unmute"}},
        {"Turn On", P{"Turn On", "Turn Off"}},
        {"Turn on", P{"Turn on", "Turn off"}},
        {"turn on", P{"turn on", "turn off"}},
        {"Turn off wireless networking", P{"Turn on", "Turn off"}},
        {"Turn off Bluetooth", P{"Turn On", "Turn Off"}},
        {"Turn off  Bluetooth  ", P{"Turn On", "Turn Off"}},
        {"Turn Wi-Fi On", std::nullopt},
        {" Mute", std::nullopt},
        {"", std::nullopt},
        {"Connection", P{"Connect", "Disconnect"}},
    };
    for (const auto& [title, pair] : cases) EXPECT_EQ(toggleableWordPair(title), pair) << title;
}

TEST(ToggleableWordPair, LabelReplacesTheLeadingWordByBoth) {
    const ToggleableWordPair mute{"Mute", "Unmute"};
    EXPECT_EQ(toggleableWordLabel(mute, "Mute all"), "Mute/Unmute all");
    EXPECT_EQ(toggleableWordLabel(mute, "Unmute"), "Mute/Unmute");
    EXPECT_EQ(toggleableWordLabel(mute, "Volume"), "Mute/UnmuteVolume");
    // The word is matched ignoring case and the rest keeps its own spelling.
    EXPECT_EQ(textAfterToggleableWord({"Connect", "Disconnect"}, "DISCONNECTÉ"), "É");
}

} // namespace
} // namespace quillory
