#include "core/ManualRunLoop.h"
#include "core/Promise.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quillory {
namespace {

using namespace std::chrono_literals;

struct TimedOut {
    int after = 0;
};
struct Described {
    std::string text;
    std::string description() const { return "described: " + text; }
};
namespace inner {
struct Nested {};
} // namespace inner

TEST(Failure, holdsOneTypedErrorAndDescribesIt) {
    const auto failure = Failure::of(TimedOut{3000});
    EXPECT_TRUE(failure.is<TimedOut>());
    EXPECT_FALSE(failure.is<Described>());
    ASSERT_NE(failure.as<TimedOut>(), nullptr);
    EXPECT_EQ(failure.as<TimedOut>()->after, 3000);
    EXPECT_EQ(failure.as<Described>(), nullptr);

    EXPECT_EQ(failure.describe(), "TimedOut");
    EXPECT_EQ(Failure::of(Described{"x"}).describe(), "described: x");
    EXPECT_EQ(Failure::of(inner::Nested{}).describe(), "Nested");
    EXPECT_EQ(Failure::of(std::vector<inner::Nested>{}).describe().substr(0, 11), "vector<quil");
}

TEST(Promise, continuationsAreAlwaysPostedNeverRunInline) {
    ManualRunLoop loop;
    auto [promise, resolver] = Promise<int>::pending();
    std::vector<std::string> log;
    auto chained = promise.then(loop, [&](int v) {
        log.push_back("then " + std::to_string(v));
        return v * 2;
    });
    resolver.fulfill(21);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(chained.isPending());

    auto already = Promise<int>::fulfilled(1).then(loop, [&](int) { log.push_back("on settled"); });
    EXPECT_TRUE(log.empty());
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"then 21", "on settled"}));
    EXPECT_EQ(chained.value(), 42);
    EXPECT_TRUE(already.isFulfilled());
}

TEST(Promise, thenChangesTypesAndWaitsForReturnedPromises) {
    ManualRunLoop loop;
    auto [start, resolver] = Promise<void>::pending();
    auto result = start.then(loop, [] { return 5; })
                      .then(loop, [&](int v) { return after(loop, 100ms).then(loop, [v] { return std::to_string(v); }); })
                      .then(loop, [](const std::string& s) { return s + "!"; });
    resolver.fulfill();
    loop.advance(99ms);
    EXPECT_TRUE(result.isPending());
    loop.advance(1ms);
    EXPECT_EQ(result.value(), "5!");
}

TEST(Promise, settlesOnceAndIgnoresLaterCalls) {
    ManualRunLoop loop;
    auto [promise, resolver] = Promise<int>::pending();
    EXPECT_TRUE(resolver.isPending());
    resolver.fulfill(1);
    resolver.fulfill(2);
    resolver.reject(Failure::of(TimedOut{}));
    EXPECT_FALSE(resolver.isPending());
    EXPECT_EQ(promise.value(), 1);
    EXPECT_FALSE(promise.failure());

    auto [rejected, rejecter] = Promise<void>::pending();
    rejecter.reject(Failure::of(TimedOut{1}));
    rejecter.fulfill();
    EXPECT_TRUE(rejected.isRejected());
    EXPECT_EQ(rejected.failure()->as<TimedOut>()->after, 1);
}

TEST(Promise, typedRejectionsSkipThensReachRecoverAndEnsureRunsEitherWay) {
    ManualRunLoop loop;
    std::vector<std::string> log;
    bool ensuredAfterRejection = false;
    auto recovered = Promise<int>::rejected(Failure::of(TimedOut{7}))
                         .then(loop, [&](int v) {
                             log.push_back("skipped");
                             return v;
                         })
                         .ensure(loop, [&] { log.push_back("ensure"); })
                         .recover(loop, [&](const Failure& f) {
                             log.push_back("recover " + f.describe());
                             return f.as<TimedOut>()->after;
                         });
    // recover hands on what it does not handle by returning a rejected promise.
    auto handedOn = Promise<void>::rejected(Failure::of(Described{"no"}))
                        .recover(loop, [&](const Failure& f) {
                            if (f.is<TimedOut>()) return Promise<void>::fulfilled();
                            return Promise<void>::rejected(f);
                        })
                        .ensure(loop, [&] { ensuredAfterRejection = true; });
    auto untouched = Promise<int>::fulfilled(3).recover(loop, [&](const Failure&) {
        log.push_back("not called");
        return 0;
    });
    loop.runUntilIdle();
    EXPECT_EQ(recovered.value(), 7);
    EXPECT_TRUE(handedOn.isRejected());
    EXPECT_TRUE(handedOn.failure()->is<Described>());
    EXPECT_EQ(untouched.value(), 3);
    EXPECT_TRUE(ensuredAfterRejection);
    EXPECT_EQ(log, (std::vector<std::string>{"ensure", "recover TimedOut"}));

    bool done = false;
    auto end = Promise<int>::fulfilled(1).done(loop, [&](int) { done = true; });
    loop.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_TRUE(end.isFulfilled());
}

TEST(Promise, timeoutRejectsExactlyAtItsLimitWithTheGivenError) {
    ManualRunLoop loop;
    auto [never, unused] = Promise<int>::pending();
    auto limited = never.timeout(loop, 3000ms, Failure::of(TimedOut{3000}));
    loop.advance(2999ms);
    EXPECT_TRUE(limited.isPending());
    loop.advance(1ms);
    ASSERT_TRUE(limited.isRejected());
    EXPECT_EQ(limited.failure()->as<TimedOut>()->after, 3000);
}

TEST(Promise, aResultBeforeOrAtTheLimitWinsAndRemovesTheTimer) {
    ManualRunLoop loop;
    auto early = after(loop, 10ms).then(loop, [] { return 1; }).timeout(loop, 50ms, Failure::of(TimedOut{}));
    auto atEdge = after(loop, 50ms).timeout(loop, 50ms, Failure::of(TimedOut{}));
    loop.advance(50ms);
    EXPECT_EQ(early.value(), 1);
    EXPECT_TRUE(atEdge.isFulfilled());
    EXPECT_TRUE(loop.pendingTimers().empty());

    auto settled = Promise<int>::fulfilled(2).timeout(loop, 1s, Failure::of(TimedOut{}));
    EXPECT_TRUE(loop.pendingTimers().empty());
    loop.runUntilIdle();
    EXPECT_EQ(settled.value(), 2);
}

TEST(Promise, afterZeroContinuesOnTheNextTurnWithoutMovingTime) {
    ManualRunLoop loop;
    auto waited = after(loop, 0ms);
    EXPECT_TRUE(waited.isPending());
    loop.runUntilIdle();
    EXPECT_TRUE(waited.isFulfilled());
    EXPECT_EQ(loop.elapsed(), 0ms);
}

TEST(Promise, longChainsKeepAFlatStack) {
    constexpr int links = 100'000;
    ManualRunLoop loop;
    auto [start, resolver] = Promise<int>::pending();
    Promise<int> chain = start;
    for (int i = 0; i < links; ++i) chain = chain.then(loop, [](int v) { return v + 1; });
    // A rejection passes through the same depth.
    Promise<int> rejectedChain = Promise<int>::rejected(Failure::of(TimedOut{}));
    for (int i = 0; i < links; ++i) rejectedChain = rejectedChain.then(loop, [](int v) { return v; });
    resolver.fulfill(0);
    loop.runUntilIdle();
    EXPECT_EQ(chain.value(), links);
    EXPECT_TRUE(rejectedChain.failure()->is<TimedOut>());
}

TEST(Promise, promisesThatAdoptEachOtherDeeplyKeepAFlatStack) {
    // A loop written as recursion: each round's promise waits on the next round's.
    ManualRunLoop loop;
    std::function<Promise<int>(int)> round = [&](int n) -> Promise<int> {
        if (n == 0) return Promise<int>::fulfilled(0);
        return Promise<void>::fulfilled().then(loop, [&round, n] { return round(n - 1); }).then(loop, [](int v) {
            return v + 1;
        });
    };
    auto result = round(100'000);
    loop.runUntilIdle();
    EXPECT_EQ(result.value(), 100'000);
}

TEST(Promise, allGathersInOrderAndRejectsWithTheFirstFailure) {
    ManualRunLoop loop;
    auto slow = after(loop, 20ms).then(loop, [] { return 1; });
    auto fast = after(loop, 10ms).then(loop, [] { return 2; });
    auto gathered = all(loop, std::vector<Promise<int>>{slow, fast});
    auto voids = all(loop, std::vector<Promise<void>>{after(loop, 5ms), after(loop, 15ms)});
    auto failing = all(loop, std::vector<Promise<int>>{slow, after(loop, 12ms).then(loop, [] {
                                                          return Promise<int>::rejected(Failure::of(TimedOut{12}));
                                                      })});
    auto empty = all(loop, std::vector<Promise<int>>{});
    EXPECT_EQ(empty.value(), std::vector<int>{});
    loop.advance(15ms);
    EXPECT_TRUE(gathered.isPending());
    EXPECT_TRUE(voids.isFulfilled());
    EXPECT_EQ(failing.failure()->as<TimedOut>()->after, 12);
    loop.advance(5ms);
    EXPECT_EQ(gathered.value(), (std::vector<int>{1, 2}));
}

TEST(Promise, raceSettlesLikeTheFirstToSettle) {
    ManualRunLoop loop;
    auto won = race(loop, std::vector<Promise<int>>{after(loop, 20ms).then(loop, [] { return 1; }),
                                                     after(loop, 10ms).then(loop, [] { return 2; })});
    auto lost = race(loop, std::vector<Promise<int>>{
                               after(loop, 20ms).then(loop, [] { return 1; }),
                               after(loop, 10ms).then(loop, [] { return Promise<int>::rejected(Failure::of(TimedOut{})); })});
    loop.advance(30ms);
    EXPECT_EQ(won.value(), 2);
    EXPECT_TRUE(lost.failure()->is<TimedOut>());
    EXPECT_TRUE(race(loop, std::vector<Promise<int>>{}).isPending());
}

TEST(Promise, aPromiseThatNeverSettlesIsFreedWithItsContinuations) {
    ManualRunLoop loop;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    {
        auto [promise, resolver] = Promise<int>::pending();
        auto chained = promise.then(loop, [captured](int v) { return v; }).recover(loop, [captured](const Failure&) {
            return 0;
        });
        auto limited = promise.timeout(loop, 1s, Failure::of(TimedOut{}));
        auto gathered = all(loop, std::vector<Promise<int>>{promise, chained});
    }
    captured.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(Promise, aResolverFromAnotherThreadContinuesOnTheLoop) {
    ManualRunLoop loop;
    auto [promise, resolver] = Promise<int>::pending();
    bool onLoop = false;
    auto chained = promise.then(loop, [&](int v) {
        onLoop = loop.isCurrent();
        return v;
    });
    std::thread([resolver = resolver] { resolver.fulfill(9); }).join();
    loop.runUntilIdle();
    EXPECT_TRUE(onLoop);
    EXPECT_EQ(chained.value(), 9);
}

} // namespace
} // namespace quillory
