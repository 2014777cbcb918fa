#include "platform/sim/SimVideoPlayers.h"

#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

using Log = std::vector<std::string>;

TEST(SimVideoPlayers, aPlayerThatSeeksToZeroAtTheEndLoops) {
    SimDesktop desk;
    auto player = desk.videos().create("/sim/Quillory.app/Contents/Resources/demo.webm");
    ASSERT_EQ(desk.videos().players().size(), 1u);
    auto& sim = *desk.videos().players()[0];
    EXPECT_EQ(sim.file(), "/sim/Quillory.app/Contents/Resources/demo.webm");
    EXPECT_FALSE(player->isPlaying());

    int ends = 0;
    player->onPlayedToEnd([&] {
        ++ends;
        player->seekToZero();
    });
    sim.finish();  // not started: it never gets to the end
    EXPECT_EQ(ends, 0);
    player->play();
    sim.finish();
    sim.finish();
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(player->isPlaying());
    player->pause();
    sim.finish();
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(sim.log(), (Log{"play", "end", "seekToZero", "end", "seekToZero", "pause"}));
}

} // namespace
} // namespace quillory::sim
