// A writer killed at any moment leaves a store file that opens, to the old or the new content.

#include "store/StoreFile.h"

#include "platform/testing/TemporaryFolderTesting.h"
#include "store/testing/StoreTesting.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillory {
namespace {

// The store services over real files, on the calling thread.
struct RealStore : testing::RealStoreFile {
    using RealStoreFile::RealStoreFile;

    PersistedData generation(int n) {
        PersistedData document;
        for (int i = 0; i < 300; ++i)
            document.macros.push_back(Macro::make(context, "generation " + std::to_string(n), {}, 1));
        return document;
    }
};

[[noreturn]] void saveForever(const platform::Path& home, int signalFd) {
    RealStore store(home);
    for (int n = 1; n < 1'000'000; ++n) {
        store.file.savePersistedData(store.generation(n));
        store.loop.runUntilIdle();
        const char done = 1;
        if (::write(signalFd, &done, 1) != 1) break;
    }
    ::_exit(0);
}

TEST(StoreCrash, killedWriterLeavesAStoreThatOpens) {
    testing::TemporaryFolder home;
    ASSERT_FALSE(home.path().empty());
    {
        RealStore setup(home.path());
        ASSERT_TRUE(setup.files.createDirectories(setup.file.storeDirectoryURL()));
    }
    std::mt19937 random(20240611);
    std::set<std::string> seen;
    for (int round = 0; round < 20; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            saveForever(home.path(), fds[1]);
        }
        ::close(fds[1]);
        // Let a few saves complete, then kill at an arbitrary point of the next one.
        const int completed = std::uniform_int_distribution<int>(1, 3)(random);
        char byte;
        for (int i = 0; i < completed; ++i) ASSERT_EQ(::read(fds[0], &byte, 1), 1);
        volatile std::uint64_t spin = 0;
        const auto spins = std::uniform_int_distribution<std::uint64_t>(0, 3'000'000)(random);
        for (std::uint64_t i = 0; i < spins; ++i) spin = spin + 1;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);

        RealStore reader(home.path());
        auto document = reader.file.loadPersistedData();
        ASSERT_FALSE(reader.log.hasLineStartingWith("Failed")) << "round " << round;
        ASSERT_FALSE(reader.log.hasLineStartingWith("Error")) << "round " << round;
        ASSERT_EQ(document.macros.size(), 300u);
        const std::string name = document.macros.front()->name.get();
        for (const auto& macro : document.macros) ASSERT_EQ(macro->name.get(), name);
        seen.insert(name);
        // The load removed whatever the killed save left behind.
        const auto names = reader.files.list(reader.file.storeDirectoryURL());
        ASSERT_TRUE(names);
        for (const auto& left : *names)
            ASSERT_FALSE(left.starts_with(".store.quillorydb.tmp-")) << left << " in round " << round;
    }
    EXPECT_GT(seen.size(), 1u);
}

} // namespace
} // namespace quillory
