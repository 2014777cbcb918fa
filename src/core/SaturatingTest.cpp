#include "core/Saturating.h"

#include <gtest/gtest.h>

using namespace quillory;

TEST(Saturating, arithmeticStopsAtTheLimits) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(saturatingAdd<std::int64_t>(max, 1), max);
    EXPECT_EQ(saturatingAdd<std::int64_t>(min, -1), min);
    EXPECT_EQ(saturatingSub<std::int64_t>(min, 1), min);
    EXPECT_EQ(saturatingSub<std::int64_t>(max, -1), max);
    EXPECT_EQ(saturatingMul<std::int64_t>(max / 2, 3), max);
    EXPECT_EQ(saturatingMul<std::int64_t>(max / 2, -3), min);
    EXPECT_EQ(saturatingMul<std::uint64_t>(1ull << 63, 2), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(saturatingSub<std::uint64_t>(1, 2), 0u);
    EXPECT_EQ(saturatingAdd<std::int64_t>(2, 3), 5);
}

TEST(Saturating, doubleConversionsAreRangeChecked) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(checkedCast<std::int64_t>(1.9), 1);
    EXPECT_EQ(checkedCast<std::int64_t>(-1.9), -1);
    EXPECT_EQ(checkedCast<std::int64_t>(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(checkedCast<std::int64_t>(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(checkedCast<std::int64_t>(nan), std::nullopt);
    EXPECT_EQ(checkedCast<std::uint64_t>(-0.5), 0u);
    EXPECT_EQ(checkedCast<std::uint64_t>(-1.0), std::nullopt);
    EXPECT_EQ(checkedCast<std::int32_t>(2147483647.9), 2147483647);
    EXPECT_EQ(checkedCast<std::int32_t>(2147483648.0), std::nullopt);

    EXPECT_EQ(saturatingCast<std::int64_t>(inf), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturatingCast<std::int64_t>(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(saturatingCast<std::uint64_t>(-5.0), 0u);
    EXPECT_EQ(saturatingCast<std::int64_t>(nan), 0);
    EXPECT_EQ((saturatingCast<std::int32_t, std::int64_t>(1ll << 40)), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ((saturatingCast<std::uint8_t, int>(-3)), 0);
}

TEST(Saturating, storedDurationsAreClampedToOneDay) {
    EXPECT_EQ(clampedStoredDurationMilliseconds<std::int64_t>(-5), 0);
    EXPECT_EQ(clampedStoredDurationMilliseconds<std::int64_t>(250), 250);
    EXPECT_EQ(clampedStoredDurationMilliseconds<std::uint64_t>(std::numeric_limits<std::uint64_t>::max()), 86'400'000u);
}
