#include "platform/x11/ServerClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;

// An event the server stamped at `server` ms and the reader saw `delay` later; our clocks start at the server's.
struct Read {
    std::uint32_t server;
    std::int64_t delay;
    std::chrono::microseconds beyond{0};
};

std::vector<std::int64_t> stampedMicroseconds(const std::vector<Read>& reads) {
    ServerClock clock;
    const SystemTime wallStart{std::chrono::hours(1)};
    std::vector<std::int64_t> out;
    for (auto [server, delay, beyond] : reads) {
        const auto readAt = std::chrono::steady_clock::time_point(std::chrono::milliseconds(server + delay) + beyond);
        const auto wallAt = wallStart + std::chrono::milliseconds(server + delay) + beyond;
        out.push_back(std::chrono::duration_cast<std::chrono::microseconds>(clock.toWall(server, readAt, wallAt) - wallStart).count());
    }
    return out;
}

std::vector<std::int64_t> stamped(const std::vector<Read>& reads) {
    auto out = stampedMicroseconds(reads);
    for (auto& t : out) t /= 1000;
    return out;
}

TEST(ServerClock, eventsReadLateThenAtOnceKeepTheServersOrderAndIntervals) {
    // A press read 300 ms late, its release 60 ms later read at once, then the next click 400 ms on.
    const auto times = stamped({{1000, 300}, {1060, 0}, {1460, 0}, {1461, 0}});
    EXPECT_EQ(times[1] - times[0], 60);
    EXPECT_EQ(times[2] - times[1], 400);
    EXPECT_EQ(times[3] - times[2], 1);
}

TEST(ServerClock, aPressAndItsReleaseInOneMillisecondStayInOrderWhereverInTheMillisecondTheyWereRead) {
    const auto times = stampedMicroseconds({{1000, 0, 900us}, {1000, 0, 950us}, {1000, 1, 100us}, {1001, 0, 50us}});
    EXPECT_LE(times[0], times[1]);
    EXPECT_LE(times[1], times[2]);
    EXPECT_LT(times[2], times[3]);
}

TEST(ServerClock, aBetterGuessIsTakenUpAcrossAPauseKeepingItLong) {
    const auto times = stamped({{1000, 300}, {1010, 0}, {4010, 0}, {4500, 0}, {4600, 500}});
    EXPECT_EQ(times[0], 1300) << "the first read is the only guess";
    EXPECT_EQ(times[1], 1310);
    EXPECT_EQ(times[2], 4010) << "three seconds later the quick read's offset holds";
    EXPECT_EQ(times[3], 4500);
    EXPECT_EQ(times[4], 4600) << "a late read changes nothing";

    // A correction larger than the pause leaves the pause at the kept interval.
    const auto short_ = stamped({{1000, 900}, {2500, 0}});
    EXPECT_EQ(short_[1] - short_[0], ServerClock::keptInterval.count());
}

TEST(ServerClock, theServersThirtyTwoBitClockWrapsOnward) {
    const auto times = stamped({{0xFFFFFF00u, 0}, {0x00000010u, 0}});
    EXPECT_EQ(times[1] - times[0], 0x110);
}

} // namespace
} // namespace quillory::x11
