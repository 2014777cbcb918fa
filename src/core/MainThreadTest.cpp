#include "core/MainThread.h"

#include "core/Published.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillory {
namespace {

bool askedOnAnotherThread() {
    bool answer = true;
    std::thread([&] { answer = isMainThread(); }).join();
    return answer;
}

TEST(MainThread, isTheProcesssFirstThreadOnly) {
    EXPECT_TRUE(isMainThread());
    EXPECT_FALSE(askedOnAnotherThread());
}

struct Owner : ObservableObject {
    Published<int> count{*this, 0};
};

TEST(MainThreadDeathTest, aPublishedFieldChangedOffTheMainThreadStopsACheckedBuild) {
#if defined(NDEBUG) && !defined(QUILLORY_CHECK_MAIN_THREAD)
    GTEST_SKIP() << "release builds leave the check out";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Owner owner;
    owner.count = 1;  // on the main thread: allowed
    EXPECT_DEATH(std::thread([&] { owner.count = 2; }).join(), "called off the main thread");
    EXPECT_EQ(owner.count.get(), 1);
#endif
}

} // namespace
} // namespace quillory
