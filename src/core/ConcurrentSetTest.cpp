#include "core/ConcurrentSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quillory {
namespace {

// Four threads insert the same 10,000 values; each value is new to exactly one of them.
TEST(ConcurrentSet, eachValueIsNewExactlyOnceAcrossThreads) {
    ConcurrentSet<int> set;
    std::atomic<int> firsts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                if (set.insert(i)) ++firsts;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(firsts.load(), 10000);
    EXPECT_FALSE(set.insert(42));
    EXPECT_TRUE(set.insert(10000));
}

} // namespace
} // namespace quillory
