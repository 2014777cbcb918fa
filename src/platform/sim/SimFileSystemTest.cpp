#include "platform/sim/SimFileSystem.h"

#include "core/ManualRunLoop.h"
#include "platform/sim/SimFileWatcher.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

using platform::Bytes;
using platform::FileEvent;
using platform::FileMode;
using platform::IoError;
using platform::Path;
using namespace std::chrono_literals;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

class SimFileSystemTest : public ::testing::Test {
protected:
    ManualRunLoop loop;
    SimFileSystem fs{loop};
    Path folder = fs.knownFolder(platform::KnownFolder::userLibrary) / "Quillory";
    Path store = folder / "store.quillorydb";

    void SetUp() override { ASSERT_TRUE(fs.createDirectories(folder)); }
    std::string content(const Path& path) {
        auto read = fs.read(path).value();
        return std::string(read.begin(), read.end());
    }
    std::size_t entries(const Path& path) { return fs.list(path).value().size(); }
};

TEST_F(SimFileSystemTest, behavesLikeADiskForTheOrdinaryCalls) {
    EXPECT_EQ(fs.writeAtomically(folder / "none" / "x", bytes("x")).error(), IoError::notFound);
    EXPECT_FALSE(fs.exists(folder / "none"));
    EXPECT_EQ(fs.read(store).error(), IoError::notFound);
    EXPECT_EQ(fs.read(folder).error(), IoError::isADirectory);

    ASSERT_TRUE(fs.write(store, bytes("a"), FileMode::ownerOnly));
    loop.advance(5s);
    ASSERT_TRUE(fs.writeAtomically(store, bytes("b"), FileMode::ownerOnly));
    EXPECT_EQ(content(store), "b");
    EXPECT_EQ(fs.modeOf(store), FileMode::ownerOnly);
    EXPECT_EQ(fs.modificationTime(store), loop.wallNow());
    EXPECT_EQ(entries(folder), 1u);  // no temporary left

    EXPECT_EQ(fs.copy(store, store).error(), IoError::alreadyExists);
    ASSERT_TRUE(fs.copy(folder, folder.parent_path() / "Backup"));
    EXPECT_EQ(content(folder.parent_path() / "Backup" / "store.quillorydb"), "b");
    EXPECT_EQ(fs.remove(folder).error(), IoError::notEmpty);
    ASSERT_TRUE(fs.move(store, folder / "moved"));
    EXPECT_EQ(fs.list(folder).value(), std::vector<std::string>{"moved"});
    ASSERT_TRUE(fs.removeAll(folder));
    EXPECT_FALSE(fs.exists(folder / "moved"));
    EXPECT_TRUE(fs.isDirectory(folder.parent_path() / "Backup"));
}

TEST_F(SimFileSystemTest, aFolderLockHasOneHolderAtATime) {
    auto first = fs.lockFolder(folder);
    ASSERT_TRUE(first);
    EXPECT_EQ(fs.lockFolder(folder).error(), IoError::locked);
    EXPECT_TRUE(fs.lockFolder(folder.parent_path()));
    platform::FolderLock moved = std::move(*first);
    EXPECT_EQ(fs.lockFolder(folder).error(), IoError::locked);
    moved.release();
    EXPECT_TRUE(fs.lockFolder(folder));
    EXPECT_EQ(fs.lockFolder(store).error(), IoError::notFound);
}

TEST_F(SimFileSystemTest, injectedFaultsFailOnceEachTheWayADiskWould) {
    fs.seedFile(store, "old");

    fs.failNext(FileOp::read, store, IoError::permissionDenied);
    EXPECT_EQ(fs.read(store).error(), IoError::permissionDenied);
    EXPECT_EQ(content(store), "old");  // only once

    fs.shortWriteNext(store, 2);
    EXPECT_EQ(fs.writeAtomically(store, bytes("new!")).error(), IoError::noSpace);
    EXPECT_EQ(content(store), "old");
    EXPECT_EQ(entries(folder), 1u);

    fs.failRenameNext(store);
    EXPECT_EQ(fs.writeAtomically(store, bytes("new!")).error(), IoError::ioFailure);
    EXPECT_EQ(content(store), "old");
    EXPECT_EQ(entries(folder), 1u);

    fs.crashDuringWriteNext(store);
    EXPECT_FALSE(fs.writeAtomically(store, bytes("new!")));
    EXPECT_EQ(content(store), "old");
    auto names = fs.list(folder).value();
    ASSERT_EQ(names.size(), 2u);  // the complete temporary file is left beside the old one
    auto temporary = names[0] == "store.quillorydb" ? names[1] : names[0];
    EXPECT_EQ(content(folder / temporary), "new!");

    fs.shortWriteNext(store, 2);
    EXPECT_EQ(fs.write(store, bytes("new!")).error(), IoError::noSpace);
    EXPECT_EQ(content(store), "ne");  // a plain write is torn
}

TEST_F(SimFileSystemTest, shuffledListingsHoldTheSameNames) {
    for (auto name : {"a", "b", "c", "d", "e", "f"}) fs.seedFile(folder / name, name);
    auto sorted = fs.list(folder).value();
    EXPECT_TRUE(std::ranges::is_sorted(sorted));
    fs.shuffleListings(7);
    auto shuffled = fs.list(folder).value();
    EXPECT_NE(shuffled, sorted);
    std::ranges::sort(shuffled);
    EXPECT_EQ(shuffled, sorted);
}

class SimFileWatcherTest : public SimFileSystemTest {
protected:
    SimFileWatcher watcher{fs};
    std::vector<std::uint32_t> events;

    Subscription watchStore() {
        auto subscription = watcher.watch(store, loop, [this](std::uint32_t bits) { events.push_back(bits); });
        EXPECT_TRUE(subscription);
        return std::move(subscription).value_or(Subscription());
    }
};

TEST_F(SimFileWatcherTest, deliversChangesByNameOnTheQueue) {
    auto subscription = watchStore();
    fs.touchFromOutside(store, bytes("outside"));
    fs.seedFile(folder / "other", "x");
    (void)fs.write(folder / "other", bytes("y"));
    EXPECT_TRUE(events.empty());  // nothing runs before the queue does
    loop.runUntilIdle();
    EXPECT_EQ(events, std::vector<std::uint32_t>{FileEvent::written});

    fs.replaceFromOutside(store, bytes("replaced"));
    ASSERT_TRUE(fs.writeAtomically(store, bytes("ours")));
    ASSERT_TRUE(fs.remove(store));
    loop.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::uint32_t>{FileEvent::written, FileEvent::written | FileEvent::link,
                                                  FileEvent::written | FileEvent::link, FileEvent::deleted}));
    EXPECT_EQ(content(folder / "other"), "y");
}

TEST_F(SimFileWatcherTest, stopsWithItsSubscriptionAndEndsWithItsFolder) {
    auto subscription = watchStore();
    fs.touchFromOutside(store, bytes("1"));
    subscription.cancel();  // an event already posted is dropped too
    fs.touchFromOutside(store, bytes("2"));
    loop.runUntilIdle();
    EXPECT_TRUE(events.empty());

    auto again = watchStore();
    ASSERT_TRUE(fs.removeAll(folder));
    loop.runUntilIdle();
    EXPECT_EQ(events.back(), FileEvent::revoked);

    EXPECT_EQ(watcher.watch(store, loop, [](std::uint32_t) {}).error(), IoError::notFound);
}

} // namespace
} // namespace quillory::sim
