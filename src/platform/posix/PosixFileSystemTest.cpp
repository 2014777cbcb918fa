#include "platform/posix/PosixFileSystem.h"

#include "platform/testing/TemporaryFolderTesting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillory::posix {
namespace {

using platform::Bytes;
using platform::FileMode;
using platform::IoError;
using platform::KnownFolder;
using platform::Path;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

unsigned modeOf(const Path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777u;
}

class PosixFileSystemTest : public ::testing::Test {
protected:
    testing::TemporaryFolder tmp;
    PosixFileSystem fs{platform::KnownFolders::underHome(tmp.path())};

    std::vector<std::string> sortedList(const Path& folder) {
        auto names = fs.list(folder).value();
        std::ranges::sort(names);
        return names;
    }
};

TEST(KnownFoldersFromEnvironment, quilloryHomeRelocatesEverythingAndXdgOverridesOtherwise) {
    std::map<std::string, std::string, std::less<>> vars{
        {"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_STATE_HOME", "relative/ignored"},
        {"XDG_CACHE_HOME", "/cache"}};
    auto env = [&](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional(it->second);
    };

    auto plain = knownFoldersFromEnvironment(env, "/work").value();
    EXPECT_EQ(plain.home, Path("/home/u"));
    EXPECT_EQ(plain.applicationSupport, Path("/cfg"));
    EXPECT_EQ(plain.userLibrary, Path("/home/u/.local/share"));
    EXPECT_EQ(plain.appState, Path("/home/u/.local/state/quillory"));
    EXPECT_EQ(plain.appCache, Path("/cache/quillory"));

    vars["QUILLORY_HOME"] = "/tmp/q";
    auto relocated = knownFoldersFromEnvironment(env, "/work").value();
    EXPECT_EQ(relocated.home, Path("/tmp/q"));
    EXPECT_EQ(relocated.applicationSupport, Path("/tmp/q/.config"));
    EXPECT_EQ(relocated.appCache, Path("/tmp/q/.cache/quillory"));

    // A relative home counts from the working folder; an empty one is a mistake, not the real home.
    vars["QUILLORY_HOME"] = "trial/../home";
    EXPECT_EQ(knownFoldersFromEnvironment(env, "/work").value().home, Path("/work/home"));
    vars["QUILLORY_HOME"] = "";
    EXPECT_FALSE(knownFoldersFromEnvironment(env, "/work"));
}

TEST_F(PosixFileSystemTest, writesReadsAndReportsTypedErrors) {
    auto file = tmp / "a.txt";
    ASSERT_TRUE(fs.write(file, bytes("one")));
    EXPECT_EQ(fs.read(file).value(), bytes("one"));
    ASSERT_TRUE(fs.writeAtomically(file, bytes("two")));
    EXPECT_EQ(fs.read(file).value(), bytes("two"));
    EXPECT_TRUE(fs.modificationTime(file).has_value());

    EXPECT_EQ(fs.read(tmp / "missing").error(), IoError::notFound);
    EXPECT_EQ(fs.read(tmp.path()).error(), IoError::isADirectory);
    EXPECT_EQ(fs.write(tmp / "no" / "x", bytes("x")).error(), IoError::notFound);
    EXPECT_EQ(fs.remove(tmp / "missing").error(), IoError::notFound);
    EXPECT_EQ(fs.list(file).error(), IoError::notADirectory);
    EXPECT_FALSE(fs.modificationTime(tmp / "missing").has_value());
}

TEST_F(PosixFileSystemTest, readsOnlyRegularFilesWithinTheLimitAndNeverWaits) {
    // A pipe without a writer would block an ordinary open for ever; a device would never end.
    const auto pipe = tmp / "x.quillory";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(fs.read(pipe).error(), IoError::notARegularFile);
    EXPECT_EQ(fs.read("/dev/zero").error(), IoError::notARegularFile);

    // A sparse file tells its size without taking the disk space.
    const auto large = tmp / "large.quillory";
    ASSERT_TRUE(fs.write(large, bytes("")));
    ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(platform::maximumReadSize) + 1), 0);
    EXPECT_EQ(fs.read(large).error(), IoError::tooLarge);

    const auto small = tmp / "small";
    ASSERT_TRUE(fs.write(small, bytes("four")));
    EXPECT_EQ(fs.read(small, 4).value(), bytes("four"));
    EXPECT_EQ(fs.read(small, 3).error(), IoError::tooLarge);
    // A file that tells no size is held to the limit while it is read.
    EXPECT_EQ(fs.read("/proc/self/maps", 16).error(), IoError::tooLarge);
}

TEST_F(PosixFileSystemTest, atomicWriteNeverCreatesFoldersAndLeavesNoTemporaryBehind) {
    EXPECT_EQ(fs.writeAtomically(tmp / "absent" / "store", bytes("x")).error(), IoError::notFound);
    EXPECT_FALSE(fs.exists(tmp / "absent"));

    ASSERT_TRUE(fs.createDirectories(tmp / "target"));
    // A folder where the file should go makes the rename fail; the temporary file must not stay.
    EXPECT_FALSE(fs.writeAtomically(tmp / "target", bytes("x")));
    EXPECT_EQ(sortedList(tmp.path()), std::vector<std::string>{"target"});
}

TEST_F(PosixFileSystemTest, ownerOnlyFilesAndCreatedFoldersArePrivate) {
    ASSERT_TRUE(fs.createDirectories(tmp / "a" / "b"));
    EXPECT_EQ(modeOf(tmp / "a"), 0700u);
    EXPECT_EQ(modeOf(tmp / "a" / "b"), 0700u);
    EXPECT_TRUE(fs.createDirectories(tmp / "a" / "b"));  // already there is fine

    ASSERT_TRUE(fs.write(tmp / "plain", bytes("x")));
    EXPECT_EQ(fs.createDirectories(tmp / "plain" / "sub").error(), IoError::notADirectory);

    ASSERT_TRUE(fs.writeAtomically(tmp / "log", bytes("x"), FileMode::ownerOnly));
    EXPECT_EQ(modeOf(tmp / "log"), 0600u);
    ASSERT_TRUE(fs.write(tmp / "plain", bytes("y"), FileMode::ownerOnly));
    EXPECT_EQ(modeOf(tmp / "plain"), 0600u);
    // A log that an older version left readable to others.
    ASSERT_TRUE(fs.write(tmp / "older.log", bytes("x")));
    ASSERT_EQ(::chmod((tmp / "older.log").c_str(), 0644), 0);
    ASSERT_TRUE(fs.append(tmp / "older.log", bytes("y"), FileMode::ownerOnly));
    EXPECT_EQ(modeOf(tmp / "older.log"), 0600u);

    // A standard atomic write is not left at the temporary file's private mode.
    ::umask(022);
    PosixFileSystem fresh{platform::KnownFolders::underHome(tmp.path())};
    ASSERT_TRUE(fresh.writeAtomically(tmp / "export", bytes("x")));
    EXPECT_EQ(modeOf(tmp / "export"), 0644u);
}

TEST_F(PosixFileSystemTest, copiesMovesListsAndRemovesTrees) {
    ASSERT_TRUE(fs.createDirectories(tmp / "src" / "deep"));
    ASSERT_TRUE(fs.write(tmp / "src" / "deep" / "f", bytes("f")));
    ASSERT_TRUE(fs.write(tmp / "src" / "g", bytes("g")));

    ASSERT_TRUE(fs.copy(tmp / "src", tmp / "copy"));
    EXPECT_EQ(fs.read(tmp / "copy" / "deep" / "f").value(), bytes("f"));
    EXPECT_EQ(fs.copy(tmp / "src" / "g", tmp / "copy" / "g").error(), IoError::alreadyExists);

    ASSERT_TRUE(fs.move(tmp / "copy" / "g", tmp / "moved"));
    EXPECT_FALSE(fs.exists(tmp / "copy" / "g"));
    EXPECT_EQ(sortedList(tmp.path()), (std::vector<std::string>{"copy", "moved", "src"}));

    EXPECT_EQ(fs.remove(tmp / "src").error(), IoError::notEmpty);
    ASSERT_TRUE(fs.removeAll(tmp / "src"));
    EXPECT_FALSE(fs.exists(tmp / "src"));
    EXPECT_TRUE(fs.removeAll(tmp / "src"));  // gone already
    ASSERT_TRUE(fs.remove(tmp / "moved"));
    EXPECT_TRUE(fs.isDirectory(tmp / "copy"));
}

// The writer is a child process killed with SIGKILL at a chosen step; the file must then hold
// either the old or the new content in full.
enum class KillPoint { beforeRename, afterWrite };

// A child process that writes `file` atomically and stalls at `point`, still alive.
pid_t stalledWriter(const Path& folder, const Path& file, KillPoint point) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        PosixFileSystem writer{platform::KnownFolders::underHome(folder)};
        auto stall = [&] {
            char c = 1;
            [[maybe_unused]] auto n = ::write(ready[1], &c, 1);
            ::pause();  // the parent kills us here
        };
        if (point == KillPoint::beforeRename) writer.setBeforeRenameHook([&](const Path&) { stall(); });
        (void)writer.writeAtomically(file, Bytes(200000, 'n'));
        stall();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    return child;
}

void kill(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
}

std::string contentAfterKill(const Path& folder, KillPoint point, std::vector<std::string>* leftovers) {
    auto file = folder / "store.quillorydb";
    PosixFileSystem fs{platform::KnownFolders::underHome(folder)};
    EXPECT_TRUE(fs.write(file, Bytes(100000, 'o')));
    kill(stalledWriter(folder, file, point));
    *leftovers = fs.list(folder).value();
    auto content = fs.read(file).value();
    return std::string(content.begin(), content.end());
}

TEST_F(PosixFileSystemTest, aWriterKilledBeforeTheRenameLeavesTheOldFile) {
    std::vector<std::string> names;
    EXPECT_EQ(contentAfterKill(tmp.path(), KillPoint::beforeRename, &names), std::string(100000, 'o'));
    // The dead writer's temporary file stays beside it, hidden, and a later save still works.
    EXPECT_EQ(names.size(), 2u);
    ASSERT_TRUE(fs.writeAtomically(tmp / "store.quillorydb", bytes("later")));
    EXPECT_EQ(fs.read(tmp / "store.quillorydb").value(), bytes("later"));
}

TEST_F(PosixFileSystemTest, aWriterKilledAfterTheRenameLeavesTheNewFile) {
    std::vector<std::string> names;
    EXPECT_EQ(contentAfterKill(tmp.path(), KillPoint::afterWrite, &names), std::string(200000, 'n'));
    EXPECT_EQ(names, std::vector<std::string>{"store.quillorydb"});
}

TEST_F(PosixFileSystemTest, abandonedTemporaryFilesAreRemovedAndThoseOfALiveWriterKept) {
    const Path file = tmp / "store.quillorydb";
    std::vector<std::string> names;
    contentAfterKill(tmp.path(), KillPoint::beforeRename, &names);
    contentAfterKill(tmp.path(), KillPoint::beforeRename, &names);
    ASSERT_EQ(names.size(), 3u);
    ASSERT_TRUE(fs.write(tmp / ".other.tmp-1", bytes("not ours")));
    const pid_t live = stalledWriter(tmp.path(), file, KillPoint::beforeRename);

    EXPECT_EQ(fs.removeAbandonedTemporaryFiles(file).value(), 2u);
    auto left = sortedList(tmp.path());
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0], ".other.tmp-1");
    EXPECT_TRUE(left[1].starts_with(".store.quillorydb.tmp-"));
    EXPECT_EQ(left[2], "store.quillorydb");

    kill(live);
    EXPECT_EQ(fs.removeAbandonedTemporaryFiles(file).value(), 1u);
    EXPECT_EQ(sortedList(tmp.path()), (std::vector<std::string>{".other.tmp-1", "store.quillorydb"}));
    EXPECT_EQ(fs.removeAbandonedTemporaryFiles(tmp / "missing" / "x").error(), IoError::notFound);
}

TEST_F(PosixFileSystemTest, aFolderLockShutsOutEveryOtherHolderUntilItGoes) {
    // What another process sees: 0 when it got the lock, 1 when it was refused as locked.
    const auto otherProcessLocks = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            auto lock = fs.lockFolder(tmp.path());
            ::_exit(lock ? 0 : lock.error() == IoError::locked ? 1 : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    {
        auto held = fs.lockFolder(tmp.path());
        ASSERT_TRUE(held);
        EXPECT_EQ(fs.lockFolder(tmp.path()).error(), IoError::locked);
        EXPECT_EQ(otherProcessLocks(), 1);
        // Letting go frees it for everyone at once, children forked while it was held included.
        held->release();
        EXPECT_EQ(otherProcessLocks(), 0);
        ASSERT_TRUE(fs.lockFolder(tmp.path()));
    }
    EXPECT_EQ(otherProcessLocks(), 0);
    EXPECT_EQ(fs.lockFolder(tmp / "missing").error(), IoError::notFound);
}

} // namespace
} // namespace quillory::posix
