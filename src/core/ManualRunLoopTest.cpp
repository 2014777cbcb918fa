#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quillory {
namespace {

using namespace std::chrono_literals;

TEST(ManualRunLoop, runsInTimeOrderFifoAtEqualTimesWithTheClockAtEachDueTime) {
    ManualRunLoop loop;
    std::vector<std::pair<std::string, Duration>> ran;
    auto record = [&](std::string name) { return [&, name] { ran.emplace_back(name, loop.elapsed()); }; };
    loop.postAfter(30ms, record("c30"));
    loop.postAfter(10ms, [&] {
        ran.emplace_back("a10", loop.elapsed());
        // Posted for "now" while 10 ms runs: after the other 10 ms item, before 30 ms.
        loop.post(record("a10-post"));
    });
    loop.postAfter(10ms, record("b10"));
    loop.post(record("now"));

    loop.advance(100ms);

    const std::vector<std::pair<std::string, Duration>> expected{
        {"now", 0ms}, {"a10", 10ms}, {"b10", 10ms}, {"a10-post", 10ms}, {"c30", 30ms}};
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(loop.elapsed(), 100ms);
}

TEST(ManualRunLoop, aTimerIsPendingJustBeforeItsEdgeAndRunsExactlyAtIt) {
    ManualRunLoop loop;
    bool fired = false;
    loop.postAfter(220ms, [&] { fired = true; });
    loop.advance(219ms);
    EXPECT_FALSE(fired);
    ASSERT_EQ(loop.pendingTimers().size(), 1u);
    EXPECT_EQ(loop.pendingTimers()[0].dueIn, 1ms);
    loop.advance(1ms);
    EXPECT_TRUE(fired);
    EXPECT_TRUE(loop.pendingTimers().empty());
}

TEST(ManualRunLoop, runUntilIdleRunsReadyWorkWithoutMovingTime) {
    ManualRunLoop loop;
    int count = 0;
    loop.post([&] { loop.post([&] { ++count; }); ++count; });
    loop.postAfter(1ms, [&] { count += 100; });
    loop.runUntilIdle();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(loop.elapsed(), 0ms);
    EXPECT_EQ(loop.pendingTasks(), 0u);
    EXPECT_EQ(loop.pendingTimers().size(), 1u);
}

TEST(ManualRunLoop, cancelledTimersNeverRunAndCancellingTwiceOrLateDoesNothing) {
    ManualRunLoop loop;
    std::vector<int> ran;
    const auto first = loop.postAfter(5ms, [&] { ran.push_back(1); });
    const auto second = loop.postAfter(5ms, [&] { ran.push_back(2); });
    loop.cancel(first);
    loop.cancel(first);
    loop.advance(10ms);
    loop.cancel(second);
    loop.cancel(9999);
    EXPECT_EQ(ran, std::vector<int>{2});
}

TEST(ManualRunLoop, repeatingTimerKeepsItsCadenceUntilInvalidatedEvenFromItsOwnTask) {
    ManualRunLoop loop;
    std::vector<Duration> ticks;
    Timer timer;
    timer = loop.repeating(100ms, [&] {
        ticks.push_back(loop.elapsed());
        if (ticks.size() == 3) timer.invalidate();
    });
    EXPECT_TRUE(timer.isValid());
    loop.advance(1s);
    EXPECT_EQ(ticks, (std::vector<Duration>{100ms, 200ms, 300ms}));
    EXPECT_FALSE(timer.isValid());
    EXPECT_TRUE(loop.pendingTimers().empty());

    int other = 0;
    Timer outside = loop.repeating(50ms, [&] { ++other; });
    EXPECT_EQ(loop.pendingTimers().at(0).interval, 50ms);
    loop.advance(120ms);
    outside.invalidate();
    loop.advance(1s);
    EXPECT_EQ(other, 2);
}

TEST(ManualRunLoop, trackingHoldsDefaultOnlyTimersUntilItEnds) {
    ManualRunLoop loop;
    std::vector<std::pair<std::string, Duration>> ran;
    loop.postAfter(10ms, [&] { ran.emplace_back("default", loop.elapsed()); }, TimerMode::defaultOnly);
    loop.postAfter(20ms, [&] { ran.emplace_back("common", loop.elapsed()); }, TimerMode::common);
    loop.setTracking(true);
    loop.post([&] { ran.emplace_back("task", loop.elapsed()); });
    loop.advance(50ms);
    EXPECT_EQ(ran, (std::vector<std::pair<std::string, Duration>>{{"task", 0ms}, {"common", 20ms}}));
    ASSERT_EQ(loop.pendingTimers().size(), 1u);
    EXPECT_EQ(loop.pendingTimers()[0].dueIn, -40ms);

    loop.setTracking(false);
    loop.runUntilIdle();
    // Late, at the present time: the clock never goes backwards.
    EXPECT_EQ(ran.back(), (std::pair<std::string, Duration>{"default", 50ms}));
}

TEST(ManualRunLoop, endOfTurnObserversRunAfterEveryTask) {
    ManualRunLoop loop;
    std::vector<std::string> log;
    loop.addEndOfTurnObserver([&] { log.push_back("end"); });
    auto serial = loop.makeSerialQueue("test");
    loop.post([&] { log.push_back("a"); });
    serial->post([&] { log.push_back("b"); });
    loop.postAfter(1ms, [&] { log.push_back("c"); });
    loop.advance(1ms);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "end", "b", "end", "c", "end"}));
}

TEST(ManualRunLoop, otherQueuesShareTheStreamAndKnowWhenTheyAreCurrent) {
    ManualRunLoop loop;
    auto serial = loop.makeSerialQueue("serial");
    auto other = loop.makeSerialQueue("other");
    Queue& global = loop.globalQueue(Priority::background);
    std::vector<std::string> log;
    auto where = [&](std::string name) {
        std::string s = name + ":";
        if (loop.isCurrent()) s += "main";
        if (serial->isCurrent()) s += "serial";
        if (other->isCurrent()) s += "other";
        if (global.isCurrent()) s += "global";
        log.push_back(s);
    };
    serial->post([&] { where("1"); });
    loop.post([&] { where("2"); });
    global.post([&] { where("3"); });
    serial->postAfter(5ms, [&] {
        where("4");
        loop.syncFrom([&] { where("5"); });
        where("6");
    });
    EXPECT_TRUE(loop.isCurrent());
    loop.advance(5ms);
    EXPECT_EQ(log, (std::vector<std::string>{"1:serial", "2:main", "3:global", "4:serial", "5:main", "6:serial"}));

    std::vector<std::size_t> indices;
    loop.concurrentPerform(4, [&](std::size_t i) { indices.push_back(i); });
    EXPECT_EQ(indices, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(ManualRunLoop, runStopsWhenIdleOrWhenStopped) {
    ManualRunLoop loop;
    int count = 0;
    loop.post([&] { ++count; });
    loop.post([&] {
        ++count;
        loop.stop();
    });
    loop.post([&] { ++count; });
    loop.run();
    EXPECT_EQ(count, 2);
    loop.run();
    EXPECT_EQ(count, 3);
}

TEST(ManualRunLoop, wallClockFollowsVirtualTimeFromTheTimeSet) {
    ManualRunLoop loop;
    EXPECT_EQ(loop.wallNow(), ManualRunLoop::defaultWallStart());
    const SystemTime set{std::chrono::seconds{1'000'000'000}};
    loop.advance(3s);
    loop.setWallTime(set);
    EXPECT_EQ(loop.wallNow(), set);
    const auto mono = loop.monotonicNow();
    loop.advance(1500ms);
    EXPECT_EQ(loop.wallNow(), set + 1500ms);
    EXPECT_EQ(loop.monotonicNow() - mono, 1500ms);
}

TEST(ManualRunLoop, acceptsPostsFromOtherThreads) {
    ManualRunLoop loop;
    int count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) loop.post([&] { ++count; });
        });
    }
    for (auto& thread : threads) thread.join();
    bool currentElsewhere = true;
    std::thread([&] { currentElsewhere = loop.isCurrent(); }).join();
    EXPECT_FALSE(currentElsewhere);
    loop.runUntilIdle();
    EXPECT_EQ(count, 400);
}

} // namespace
} // namespace quillory
