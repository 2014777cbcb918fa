#include "platform/x11/GLibDispatcher.h"

#include "core/Promise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;

// Runs the main loop on the test thread; a hang ends at the bound instead of never.
void runBounded(GLibDispatcher& dispatcher, Duration bound = 10s) {
    auto guard = dispatcher.mainQueue().postAfter(bound, [&] {
        ADD_FAILURE() << "the loop was still running at the bound";
        dispatcher.mainQueue().stop();
    });
    dispatcher.mainQueue().run();
    dispatcher.mainQueue().cancel(guard);
}

TEST(GLibDispatcher, postsFromAnyThreadRunInOrderOnTheMainThreadWithTheEndOfTurnAfterEach) {
    GLibDispatcher dispatcher(2);
    auto& main = dispatcher.mainQueue();
    std::vector<int> seen;
    int turns = 0;
    bool alwaysCurrent = true;
    main.addEndOfTurnObserver([&] { ++turns; });
    std::thread other([&] {
        for (int i = 0; i < 500; ++i)
            main.post([&, i] {
                alwaysCurrent = alwaysCurrent && main.isCurrent();
                seen.push_back(i);
                if (i == 499) main.stop();
            });
    });
    EXPECT_FALSE([&] {
        bool current = true;
        std::thread([&] { current = main.isCurrent(); }).join();
        return current;
    }());
    runBounded(dispatcher);
    other.join();
    ASSERT_EQ(seen.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_TRUE(alwaysCurrent);
    EXPECT_GE(turns, 500);
}

TEST(GLibDispatcher, timersFireInTimeOrderRepeatAndStayCancelled) {
    GLibDispatcher dispatcher(2);
    auto& main = dispatcher.mainQueue();
    std::vector<std::string> fired;
    main.postAfter(30ms, [&] { fired.push_back("late"); });
    main.postAfter(10ms, [&] { fired.push_back("early"); });
    const auto cancelled = main.postAfter(20ms, [&] { fired.push_back("cancelled"); });
    main.cancel(cancelled);
    main.cancel(cancelled);
    int ticks = 0;
    Timer repeating = main.repeating(5ms, [&] { ++ticks; });
    main.postAfter(60ms, [&] {
        repeating.invalidate();
        const int atStop = ticks;
        main.postAfter(30ms, [&, atStop] {
            EXPECT_EQ(ticks, atStop);
            main.stop();
        });
    });
    runBounded(dispatcher);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
    EXPECT_GE(ticks, 3);
}

TEST(GLibDispatcher, trackingHoldsDefaultOnlyTimersUntilItEnds) {
    GLibDispatcher dispatcher(2);
    auto& main = dispatcher.mainQueue();
    std::vector<std::string> fired;
    main.setTracking(true);
    main.postAfter(5ms, [&] { fired.push_back("defaultOnly"); }, TimerMode::defaultOnly);
    main.postAfter(10ms, [&] { fired.push_back("common"); });
    main.postAfter(40ms, [&] {
        EXPECT_EQ(fired, std::vector<std::string>{"common"});
        main.setTracking(false);
        main.post([&] { main.stop(); });
    });
    runBounded(dispatcher);
    EXPECT_EQ(fired, (std::vector<std::string>{"common", "defaultOnly"}));
}

TEST(GLibDispatcher, syncFromWaitsForTheMainThreadAndStopCountsBeforeRun) {
    GLibDispatcher dispatcher(2);
    auto& main = dispatcher.mainQueue();
    main.stop();
    main.run(); // returns at once
    std::atomic<bool> ranOnMain{false};
    dispatcher.globalQueue(Priority::defaultPriority).post([&] {
        main.syncFrom([&] { ranOnMain = main.isCurrent(); });
        main.stop();
    });
    runBounded(dispatcher);
    EXPECT_TRUE(ranOnMain);
}

TEST(GLibDispatcher, promisesSettledOnWorkersContinueOnMain) {
    GLibDispatcher dispatcher(2);
    auto& main = dispatcher.mainQueue();
    auto [promise, resolver] = Promise<int>::pending();
    dispatcher.globalQueue(Priority::utility).post([resolver = resolver] { resolver.fulfill(7); });
    int value = 0;
    promise.then(main, [&](int v) {
        value = v;
        main.stop();
    });
    runBounded(dispatcher);
    EXPECT_EQ(value, 7);
}

TEST(GLibDispatcher, aWatchedDescriptorAndItsBufferWakeTheMainQueue) {
    GLibDispatcher dispatcher(2);
    auto& main = dispatcher.mainQueue();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    bool buffered = false;
    std::vector<std::string> woke;
    auto watch = dispatcher.watchReadable(fds[0], [&] { return buffered; }, [&] {
        if (buffered) {
            buffered = false;
            woke.push_back("buffer");
            main.stop();
            return;
        }
        char byte;
        ASSERT_EQ(read(fds[0], &byte, 1), 1);
        woke.push_back("fd");
        // Input that arrived in a client-side buffer, with nothing left on the descriptor.
        buffered = true;
    });
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    runBounded(dispatcher);
    EXPECT_EQ(woke, (std::vector<std::string>{"fd", "buffer"}));
    watch.cancel();
    close(fds[0]);
    close(fds[1]);
}

} // namespace
} // namespace quillory::x11
