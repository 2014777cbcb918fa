#include "core/ManualRunLoop.h"
#include "core/Published.h"
#include "core/Subject.h"
#include "core/SubscriptionSet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using namespace std::chrono_literals;

TEST(Subject, sendsToCurrentSubscribersOnlyUntilTheyCancel) {
    Subject<int> subject;
    std::vector<int> a, b;
    subject.send(0); // nobody yet, and no replay later
    auto first = subject.subscribe([&](int v) { a.push_back(v); });
    Subscription second = subject.subscribe([&](int v) { b.push_back(v); });
    subject.send(1);
    Subscription moved = std::move(second);
    EXPECT_FALSE(second.isActive());
    subject.send(2);
    moved.cancel();
    moved.cancel();
    subject.send(3);
    {
        SubscriptionSet set;
        subject.subscribe([&](int v) { b.push_back(v * 10); }).storeIn(set);
        set += subject.subscribe([&](int v) { b.push_back(v * 100); });
        subject.send(4);
    }
    subject.send(5);
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(b, (std::vector<int>{1, 2, 40, 400}));
    EXPECT_EQ(subject.subscriberCount(), 1u);

    Subject<void> signal;
    int signals = 0;
    auto s = signal.subscribe([&] { ++signals; });
    signal.send();
    signal.send();
    EXPECT_EQ(signals, 2);
}

TEST(Subject, subscribersAddedOrRemovedDuringASendAreHandledSafely) {
    Subject<int> subject;
    std::vector<std::string> log;
    Subscription victim, added, self;
    auto killer = subject.subscribe([&](int v) {
        log.push_back("killer " + std::to_string(v));
        victim.cancel();
        if (!added.isActive()) added = subject.subscribe([&](int w) { log.push_back("added " + std::to_string(w)); });
    });
    victim = subject.subscribe([&](int v) { log.push_back("victim " + std::to_string(v)); });
    self = subject.subscribe([&](int v) {
        log.push_back("self " + std::to_string(v));
        self.cancel();
    });
    subject.send(1);
    subject.send(2);
    EXPECT_EQ(log, (std::vector<std::string>{"killer 1", "self 1", "killer 2", "added 2"}));
}

TEST(Subject, aSubscriptionMayOutliveItsSubject) {
    Subscription subscription;
    {
        Subject<int> subject;
        subscription = subject.subscribe([](int) {});
    }
    subscription.cancel();
    EXPECT_FALSE(subscription.isActive());
}

TEST(CurrentValueSubject, sendsItsValueOnSubscriptionThenEveryChange) {
    CurrentValueSubject<std::string> subject("a");
    std::vector<std::string> seen;
    auto s = subject.subscribe([&](const std::string& v) { seen.push_back(v); });
    subject.send("b");
    EXPECT_EQ(subject.value(), "b");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(Operators, receiveOnDeliversLaterOnTheQueueAndNotAfterCancel) {
    ManualRunLoop loop;
    auto serial = loop.makeSerialQueue("receiver");
    Subject<int> subject;
    std::vector<int> seen;
    bool onSerial = false;
    auto s = subject.receiveOn(*serial).subscribe([&](int v) {
        seen.push_back(v);
        onSerial = serial->isCurrent();
    });
    subject.send(1);
    EXPECT_TRUE(seen.empty());
    loop.runUntilIdle();
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_TRUE(onSerial);
    subject.send(2);
    s.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(seen, std::vector<int>{1});
}

TEST(Operators, delayHoldsEachValueForExactlyItsDelay) {
    ManualRunLoop loop;
    Subject<int> subject;
    std::vector<std::pair<int, Duration>> seen;
    auto s = subject.delay(100ms, loop).subscribe([&](int v) { seen.emplace_back(v, loop.elapsed()); });
    subject.send(1);
    loop.advance(30ms);
    subject.send(2);
    loop.advance(69ms);
    EXPECT_TRUE(seen.empty());
    loop.advance(1ms);
    EXPECT_EQ(seen, (std::vector<std::pair<int, Duration>>{{1, 100ms}}));
    loop.advance(30ms);
    EXPECT_EQ(seen.back(), (std::pair<int, Duration>{2, 130ms}));

    subject.send(3);
    s.cancel();
    EXPECT_TRUE(loop.pendingTimers().empty());
}

struct ThrottleCase {
    bool latest;
    std::vector<std::pair<Duration, int>> sends; // at time, value
    std::vector<std::pair<Duration, int>> expected;
};

class Throttle : public ::testing::TestWithParam<ThrottleCase> {};

TEST_P(Throttle, sendsFirstAtOnceThenOneHeldValuePerWindow) {
    const auto& c = GetParam();
    ManualRunLoop loop;
    Subject<int> subject;
    std::vector<std::pair<Duration, int>> seen;
    auto s = subject.throttle(500ms, loop, c.latest).subscribe([&](int v) { seen.emplace_back(loop.elapsed(), v); });
    for (const auto& [at, value] : c.sends) {
        loop.advance(at - loop.elapsed());
        subject.send(value);
    }
    loop.advance(3s - loop.elapsed());
    EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Throttle,
    ::testing::Values(
        // The window's end is exact: nothing at 499, the latest held value at 500; an empty window just closes.
        ThrottleCase{true, {{0ms, 1}, {100ms, 2}, {499ms, 3}, {1200ms, 4}}, {{0ms, 1}, {500ms, 3}, {1200ms, 4}}},
        ThrottleCase{false, {{0ms, 1}, {100ms, 2}, {499ms, 3}}, {{0ms, 1}, {500ms, 2}}},
        // A held value sent at a window's end opens the next window.
        ThrottleCase{true, {{0ms, 1}, {200ms, 2}, {700ms, 3}, {900ms, 4}}, {{0ms, 1}, {500ms, 2}, {1000ms, 4}}},
        // A value arriving just as a window closed goes out at once.
        ThrottleCase{true, {{0ms, 1}, {500ms, 2}, {1000ms, 3}}, {{0ms, 1}, {500ms, 2}, {1000ms, 3}}}));

TEST(Operators, aThrottleOnAnotherQueueSendsEverythingThere) {
    ManualRunLoop loop;
    auto serial = loop.makeSerialQueue("throttle");
    Subject<int> subject;
    std::vector<std::pair<int, bool>> seen;
    auto s = subject.throttle(100ms, *serial).subscribe([&](int v) { seen.emplace_back(v, serial->isCurrent()); });
    subject.send(1);
    subject.send(2);
    EXPECT_TRUE(seen.empty());
    loop.advance(100ms);
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));
}

TEST(Operators, aChainOfTemporariesLivesAsLongAsItsSubscription) {
    ManualRunLoop loop;
    Subject<int> subject;
    std::vector<std::string> seen;
    std::optional<Subscription> s = subject.filter([](int v) { return v % 2 == 1; })
                                        .map([](int v) { return std::to_string(v); })
                                        .throttle(100ms, loop)
                                        .receiveOn(loop)
                                        .subscribe([&](const std::string& v) { seen.push_back(v); });
    for (int i = 0; i < 6; ++i) subject.send(i);
    loop.advance(100ms);
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "5"}));
    subject.send(7);
    subject.send(9);
    s.reset();
    loop.advance(1s);
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "5"}));
    EXPECT_TRUE(loop.pendingTimers().empty());
    EXPECT_EQ(subject.subscriberCount(), 0u);
}

struct Document : ObservableObject {
    Published<std::string> title{*this, "old"};
    Published<std::vector<int>> items{*this};
    Published<int> logs{*this, 0};
};

TEST(Published, announcesBeforeEachAssignmentAndPublishesTheNewValue) {
    Document doc;
    std::vector<std::string> log;
    auto will = doc.objectWillChange.subscribe([&] { log.push_back("will change from " + doc.title.get()); });
    auto values = doc.title.publisher().subscribe([&](const std::string& v) { log.push_back("value " + v); });
    doc.title = "new";
    doc.items.modify([](std::vector<int>& v) { v.push_back(1); });
    doc.logs.silentSet(5);
    EXPECT_EQ(log, (std::vector<std::string>{"value old", "will change from old", "value new", "will change from new"}));
    EXPECT_EQ(doc.items->size(), 1u);
    EXPECT_EQ(doc.logs.get(), 5);
}

} // namespace
} // namespace quillory
