#include "platform/sim/SimSounds.h"

#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

TEST(SimSounds, playsAreLoggedAndARemovedSoundIsNotThere) {
    SimDesktop desk;
    EXPECT_TRUE(desk.sounds().play("Bottle"));
    desk.sounds().remove("Bottle");
    EXPECT_FALSE(desk.sounds().play("Bottle"));
    EXPECT_EQ(desk.sounds().played(), (std::vector<std::string>{"Bottle"}));
}

} // namespace
} // namespace quillory::sim
