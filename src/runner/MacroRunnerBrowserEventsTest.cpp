#include "browser/BrowserPageEvents.h"
#include "runner/testing/RunnerTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quillory::testing {
namespace {

template <class Event> BrowserEventPtr navigation(std::int64_t tabID) {
    auto event = std::make_shared<Event>();
    event->tabID = tabID;
    return event;
}
template <class Event> BrowserEventPtr downloads(std::int64_t count) {
    auto event = std::make_shared<Event>();
    event->numCurrentDownloads = count;
    return event;
}

class BrowserEventsTest : public RunnerTest {};

TEST_F(BrowserEventsTest, downloadsPauseTheRunAboveFourAndResumeIt) {
    int resumed = 0;
    runner.unpauseCallback = [&] { ++resumed; };
    runner.handleBrowserEvent(downloads<BrowserDownloadStartedEvent>(4));
    loop().runUntilIdle();
    EXPECT_FALSE(runner.isPaused.get());
    runner.handleBrowserEvent(downloads<BrowserDownloadStartedEvent>(5));
    loop().runUntilIdle();
    EXPECT_TRUE(runner.isPaused.get());
    runner.handleBrowserEvent(downloads<BrowserDownloadEndedEvent>(5));
    loop().runUntilIdle();
    EXPECT_TRUE(runner.isPaused.get());
    runner.handleBrowserEvent(downloads<BrowserDownloadEndedEvent>(4));
    loop().runUntilIdle();
    EXPECT_FALSE(runner.isPaused.get());
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(runner.unpauseCallback);
}

TEST_F(BrowserEventsTest, eventsFromTheServerThreadChangeStateOnlyOnTheMainQueue) {
    std::atomic<bool> done{false};
    std::thread server([&] {
        for (int i = 0; i < 1000; ++i) {
            switch (i % 4) {
            case 0: runner.handleBrowserEvent(navigation<BrowserNavigationStartedEvent>(i % 3)); break;
            case 1: runner.handleBrowserEvent(downloads<BrowserDownloadStartedEvent>(6)); break;
            case 2: runner.handleBrowserEvent(navigation<BrowserDOMContentLoadedEvent>(i % 3)); break;
            case 3: runner.handleBrowserEvent(downloads<BrowserDownloadEndedEvent>(1)); break;
            }
        }
        done = true;
    });
    while (!done) {
        loop().runUntilIdle();
        // Main-thread readers of the same state, as a running step would be.
        (void)runner.pendingPageLoadCount;
        (void)runner.isPaused.get();
    }
    server.join();
    loop().runUntilIdle();
    EXPECT_EQ(runner.pendingPageLoadCount, 0);
    EXPECT_FALSE(runner.isPaused.get());
    std::int64_t loads = 0;
    for (auto& [tab, count] : runner.tabIDToUnconsumedLoadCountMap) loads += count;
    EXPECT_EQ(loads, 250);
}

} // namespace
} // namespace quillory::testing
