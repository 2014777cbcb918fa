#include "core/AsioDispatcher.h"
#include "core/Promise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <future>
#include <thread>
#include <vector>

namespace quillory {
namespace {

using namespace std::chrono_literals;

constexpr auto bound = 10s; // generous: only a hang should ever reach it

// Runs the dispatcher's main loop on its own thread for the test's duration.
class RunningMain {
public:
    explicit RunningMain(AsioDispatcher& dispatcher)
        : dispatcher_(dispatcher), thread_([this] { dispatcher_.mainQueue().run(); }), id_(thread_.get_id()) {}
    ~RunningMain() {
        dispatcher_.mainQueue().stop();
        thread_.join();
    }
    std::thread::id id() const { return id_; }

private:
    AsioDispatcher& dispatcher_;
    std::thread thread_;
    std::thread::id id_;
};

TEST(AsioDispatcher, serialQueuesRunTheirTasksInOrderOneAtATime) {
    AsioDispatcher dispatcher(4);
    constexpr int count = 2000;
    struct Lane {
        std::shared_ptr<Queue> queue;
        std::vector<int> seen;
        std::atomic<int> inside{0};
        bool overlapped = false;
        bool alwaysCurrent = true;
        std::promise<void> done;
    };
    std::array<Lane, 2> lanes;
    for (auto& lane : lanes) lane.queue = dispatcher.makeSerialQueue("lane");
    for (int i = 0; i < count; ++i) {
        for (auto& lane : lanes) {
            lane.queue->post([&lane, i] {
                if (lane.inside.fetch_add(1) != 0) lane.overlapped = true;
                lane.alwaysCurrent = lane.alwaysCurrent && lane.queue->isCurrent();
                lane.seen.push_back(i);
                lane.inside.fetch_sub(1);
                if (i == count - 1) lane.done.set_value();
            });
        }
    }
    for (auto& lane : lanes) {
        ASSERT_EQ(lane.done.get_future().wait_for(bound), std::future_status::ready);
        EXPECT_FALSE(lane.overlapped);
        EXPECT_TRUE(lane.alwaysCurrent);
        ASSERT_EQ(lane.seen.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) ASSERT_EQ(lane.seen[i], i);
    }
    EXPECT_FALSE(lanes[0].queue->isCurrent());
}

TEST(AsioDispatcher, aPromiseFulfilledOnAWorkerContinuesOnTheMainThread) {
    AsioDispatcher dispatcher(2);
    auto [promise, resolver] = Promise<int>::pending();
    std::promise<std::pair<int, bool>> reached;
    std::thread::id continuationThread;
    // Declared after everything its thread touches, so it stops first.
    RunningMain main(dispatcher);
    auto end = promise.then(dispatcher.mainQueue(), [&](int v) {
        continuationThread = std::this_thread::get_id();
        reached.set_value({v, dispatcher.mainQueue().isCurrent()});
    });
    dispatcher.globalQueue(Priority::utility).post([resolver = resolver] { resolver.fulfill(42); });
    auto result = reached.get_future();
    ASSERT_EQ(result.wait_for(bound), std::future_status::ready);
    EXPECT_EQ(result.get(), (std::pair<int, bool>{42, true}));
    EXPECT_EQ(continuationThread, main.id());
}

TEST(AsioDispatcher, timersFireOnTheirQueueRepeatAndStayCancelled) {
    AsioDispatcher dispatcher(2);
    RunLoop& loop = dispatcher.mainQueue();
    std::atomic<int> turns{0};
    loop.addEndOfTurnObserver([&] { ++turns; });
    std::atomic<bool> cancelledRan{false};
    std::promise<bool> serialFired;
    std::promise<int> finished;
    RunningMain main(dispatcher);
    // Made and cancelled within one turn of the main thread, where it would fire, so no pause of this thread
    // under load can let it fire first.
    loop.post([&] { loop.cancel(loop.postAfter(5ms, [&] { cancelledRan = true; })); });

    auto serial = dispatcher.makeSerialQueue("timers");
    serial->postAfter(1ms, [&] { serialFired.set_value(serial->isCurrent()); });

    auto ticks = std::make_shared<int>(0);
    auto timer = std::make_shared<Timer>();
    loop.post([&, ticks, timer] {
        *timer = loop.repeating(2ms, [&, ticks, timer] {
            if (++*ticks == 3) {
                timer->invalidate();
                // Well after the cancelled timer's time and after any further tick would have come.
                loop.postAfter(30ms, [&, ticks] { finished.set_value(*ticks); });
            }
        });
    });
    auto serialResult = serialFired.get_future();
    ASSERT_EQ(serialResult.wait_for(bound), std::future_status::ready);
    EXPECT_TRUE(serialResult.get());
    auto result = finished.get_future();
    ASSERT_EQ(result.wait_for(bound), std::future_status::ready);
    EXPECT_EQ(result.get(), 3);
    EXPECT_FALSE(cancelledRan);
    EXPECT_GE(turns.load(), 4);
}

TEST(AsioDispatcher, trackingHoldsDefaultOnlyTimersUntilItEnds) {
    AsioDispatcher dispatcher(2);
    RunLoop& loop = dispatcher.mainQueue();
    std::promise<std::pair<bool, bool>> checked;
    RunningMain main(dispatcher);
    auto firedWhileTracking = std::make_shared<bool>(false);
    loop.post([&, firedWhileTracking] {
        loop.setTracking(true);
        loop.postAfter(1ms, [firedWhileTracking] { *firedWhileTracking = true; }, TimerMode::defaultOnly);
        loop.postAfter(30ms, [&, firedWhileTracking] {
            const bool before = *firedWhileTracking;
            loop.setTracking(false);
            loop.post([&, before, firedWhileTracking] { checked.set_value({before, *firedWhileTracking}); });
        });
    });
    auto result = checked.get_future();
    ASSERT_EQ(result.wait_for(bound), std::future_status::ready);
    EXPECT_EQ(result.get(), (std::pair<bool, bool>{false, true}));
}

TEST(AsioDispatcher, concurrentPerformCoversEveryIndexAndNestsWithoutDeadlock) {
    AsioDispatcher dispatcher(3);
    std::vector<std::atomic<int>> hits(64);
    std::atomic<int> nested{0};
    dispatcher.concurrentPerform(hits.size(), [&](std::size_t i) {
        ++hits[i];
        dispatcher.concurrentPerform(8, [&](std::size_t) { ++nested; });
    });
    for (auto& hit : hits) EXPECT_EQ(hit.load(), 1);
    EXPECT_EQ(nested.load(), 64 * 8);

    // From a worker: runs inline rather than waiting on the pool it occupies.
    std::promise<int> fromWorker;
    dispatcher.globalQueue(Priority::defaultPriority).post([&] {
        int sum = 0;
        dispatcher.concurrentPerform(10, [&](std::size_t i) { sum += static_cast<int>(i); });
        fromWorker.set_value(sum);
    });
    auto sum = fromWorker.get_future();
    ASSERT_EQ(sum.wait_for(bound), std::future_status::ready);
    EXPECT_EQ(sum.get(), 45);
}

TEST(AsioDispatcher, syncFromRunsOnTheMainThreadAndWaits) {
    AsioDispatcher dispatcher(2);
    auto serial = dispatcher.makeSerialQueue("sync");
    std::promise<std::pair<int, bool>> result;
    RunningMain main(dispatcher);
    serial->post([&] {
        int value = 0;
        bool onMain = false;
        dispatcher.mainQueue().syncFrom([&] {
            value = 7;
            onMain = dispatcher.mainQueue().isCurrent();
        });
        result.set_value({value, onMain});
    });
    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(bound), std::future_status::ready);
    EXPECT_EQ(future.get(), (std::pair<int, bool>{7, true}));
}

TEST(AsioDispatcher, stopEndsRunFromAnyThreadAndBeforeItStarts) {
    AsioDispatcher dispatcher(2);
    RunLoop& loop = dispatcher.mainQueue();
    loop.stop();
    auto early = std::async(std::launch::async, [&] { loop.run(); });
    ASSERT_EQ(early.wait_for(bound), std::future_status::ready);

    std::promise<void> running;
    loop.post([&] { running.set_value(); });
    auto later = std::async(std::launch::async, [&] { loop.run(); });
    ASSERT_EQ(running.get_future().wait_for(bound), std::future_status::ready);
    std::thread([&] { loop.stop(); }).join();
    ASSERT_EQ(later.wait_for(bound), std::future_status::ready);
}

TEST(AsioDispatcher, stopsOnTheGivenSignals) {
    AsioDispatcher dispatcher(2);
    dispatcher.stopOnSignals({SIGUSR2});
    std::promise<void> running;
    dispatcher.mainQueue().post([&] { running.set_value(); });
    auto ran = std::async(std::launch::async, [&] { dispatcher.mainQueue().run(); });
    ASSERT_EQ(running.get_future().wait_for(bound), std::future_status::ready);
    std::raise(SIGUSR2);
    ASSERT_EQ(ran.wait_for(bound), std::future_status::ready);
}

} // namespace
} // namespace quillory

TEST(AsioDispatcher, backgroundWorkQueuedBeforeShutdownStillRuns) {
    std::atomic<int> ran{0};
    {
        quillory::AsioDispatcher dispatcher(2);
        auto queue = dispatcher.makeSerialQueue("writer");
        for (int i = 0; i < 100; ++i) queue->post([&] { ran.fetch_add(1); });
        queue->postAfter(std::chrono::hours(1), [&] { ran.fetch_add(1000); });
    }
    EXPECT_EQ(ran.load(), 100);
}
