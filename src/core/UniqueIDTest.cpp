#include "core/UniqueID.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace quillory {
namespace {

TEST(UniqueID, idsTakenOnFourThreadsAtOnceAreAllDistinctAndIncreasing) {
    constexpr int threads = 4;
    constexpr int perThread = 10'000;
    const std::int64_t before = nextUniqueID();
    std::vector<std::vector<std::int64_t>> taken(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&taken, t] {
            taken[t].reserve(perThread);
            for (int i = 0; i < perThread; ++i) taken[t].push_back(nextUniqueID());
        });
    }
    for (auto& worker : workers) worker.join();

    std::vector<std::int64_t> all;
    for (const auto& ids : taken) {
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        all.insert(all.end(), ids.begin(), ids.end());
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    // Nothing skipped: exactly the next 40,000 values.
    EXPECT_EQ(all.front(), before + 1);
    EXPECT_EQ(all.back(), before + threads * perThread);
    EXPECT_GE(before, 1);
}

} // namespace
} // namespace quillory
