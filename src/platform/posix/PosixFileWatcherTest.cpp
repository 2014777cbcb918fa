#include "platform/posix/PosixFileWatcher.h"

#include "core/AsioDispatcher.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace quillory::posix {
namespace {

using platform::Bytes;
using platform::FileEvent;
using namespace std::chrono_literals;

// Collects events and lets the test wait, with a bound, for one that has the wanted bits.
class EventLog {
public:
    void add(std::uint32_t bits) {
        std::lock_guard lock(mutex_);
        events_.push_back(bits);
        if (waiting_ && (bits & wanted_)) {
            waiting_->set_value(bits);
            waiting_.reset();
        }
    }
    std::future<std::uint32_t> next(std::uint32_t wanted) {
        std::lock_guard lock(mutex_);
        waiting_.emplace();
        wanted_ = wanted;
        return waiting_->get_future();
    }
    std::vector<std::uint32_t> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::vector<std::uint32_t> events_;
    std::optional<std::promise<std::uint32_t>> waiting_;
    std::uint32_t wanted_ = 0;
};

class PosixFileWatcherTest : public ::testing::Test {
protected:
    testing::TemporaryFolder tmp;
    PosixFileSystem fs{platform::KnownFolders::underHome(tmp.path())};
    EventLog log;
    // Declared before the watcher so that tasks still queued at the end find everything alive.
    AsioDispatcher dispatcher{2};
    std::shared_ptr<Queue> serial = dispatcher.makeSerialQueue("watch");
    Queue& queue = *serial;
    PosixFileWatcher watcher;
    platform::Path store = tmp / "store.quillorydb";

    Subscription watchStore() {
        auto subscription = watcher.watch(store, queue, [this](std::uint32_t bits) { log.add(bits); });
        EXPECT_TRUE(subscription);
        return std::move(subscription).value_or(Subscription());
    }
};

TEST_F(PosixFileWatcherTest, seesOutsideWritesAndAtomicReplacementsAgainAndAgain) {
    auto subscription = watchStore();  // before the file exists

    auto created = log.next(FileEvent::written);
    ASSERT_TRUE(fs.write(store, Bytes{1}));
    ASSERT_EQ(created.wait_for(5s), std::future_status::ready);

    // Two atomic replacements in a row: the second one is still seen.
    for (int round = 0; round < 2; ++round) {
        auto replaced = log.next(FileEvent::link);
        ASSERT_TRUE(fs.writeAtomically(store, Bytes{2}));
        ASSERT_EQ(replaced.wait_for(5s), std::future_status::ready) << "round " << round;
        EXPECT_EQ(replaced.get(), FileEvent::written | FileEvent::link);
    }

    auto removed = log.next(FileEvent::deleted);
    ASSERT_TRUE(fs.remove(store));
    ASSERT_EQ(removed.wait_for(5s), std::future_status::ready);
}

TEST_F(PosixFileWatcherTest, ignoresOtherFilesInTheFolderAndStopsWithItsSubscription) {
    auto subscription = watchStore();
    ASSERT_TRUE(fs.write(tmp / "other", Bytes{1}));
    // The watched name's event comes after the other file's, so once it is in, the other one was filtered.
    auto mine = log.next(FileEvent::written);
    ASSERT_TRUE(fs.write(store, Bytes{1}));
    ASSERT_EQ(mine.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(log.events(), std::vector<std::uint32_t>{FileEvent::written});

    subscription.cancel();
    // A second watch on the same folder proves the folder's events still flow, yet the first stays silent.
    EventLog second;
    auto other = watcher.watch(tmp / "other", queue, [&](std::uint32_t bits) { second.add(bits); });
    ASSERT_TRUE(other);
    auto seen = second.next(FileEvent::written);
    ASSERT_TRUE(fs.write(store, Bytes{2}));
    ASSERT_TRUE(fs.write(tmp / "other", Bytes{2}));
    ASSERT_EQ(seen.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(log.events().size(), 1u);
}

TEST_F(PosixFileWatcherTest, reportsTheFolderGoingAwayAndFailsForAMissingFolder) {
    ASSERT_TRUE(fs.createDirectories(tmp / "sub"));
    auto subscription = watcher.watch(tmp / "sub" / "f", queue, [this](std::uint32_t bits) { log.add(bits); });
    ASSERT_TRUE(subscription);
    auto revoked = log.next(FileEvent::revoked);
    ASSERT_TRUE(fs.remove(tmp / "sub"));
    ASSERT_EQ(revoked.wait_for(5s), std::future_status::ready);

    EXPECT_EQ(watcher.watch(tmp / "missing" / "f", queue, [](std::uint32_t) {}).error(), platform::IoError::notFound);
}

} // namespace
} // namespace quillory::posix
