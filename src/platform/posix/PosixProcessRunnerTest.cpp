#include "platform/posix/PosixProcessRunner.h"

#include "platform/testing/TemporaryFolderTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace quillory::posix {
namespace {

using platform::SpawnError;
using namespace std::chrono_literals;

std::string text(const platform::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(PosixProcessRunner, reportsOutputAndExitStatusOfBothStreams) {
    PosixProcessRunner runner;
    auto echoed = runner.run({"echo", "hello", "world"});
    ASSERT_TRUE(echoed);
    EXPECT_EQ(text(echoed->output), "hello world\n");
    EXPECT_EQ(echoed->exitStatus, 0);

    // Error text arrives on the same pipe, and a failing status is not an error.
    auto failed = runner.run({"ls", "/nonexistent-quillory-path"});
    ASSERT_TRUE(failed);
    EXPECT_NE(text(failed->output).find("nonexistent-quillory-path"), std::string::npos);
    EXPECT_EQ(failed->exitStatus, 2);

    EXPECT_EQ(runner.run({"false"})->exitStatus, 1);
}

TEST(PosixProcessRunner, passesEveryWordAsOneArgumentWithoutAShell) {
    PosixProcessRunner runner;
    for (std::string word : {"a;b $(x) \"q\"", "-n", "`id`", "*", "two  spaces", "$HOME", ""}) {
        auto result = runner.run({"printf", "[%s]", word});
        ASSERT_TRUE(result) << word;
        EXPECT_EQ(text(result->output), "[" + word + "]");
    }
}

TEST(PosixProcessRunner, tellsAMissingProgramFromOneThatCannotStart) {
    PosixProcessRunner runner;
    EXPECT_EQ(runner.run({"quillory-no-such-program"}).error(), SpawnError::notFound);
    EXPECT_EQ(runner.run({}).error(), SpawnError::cannotStart);

    testing::TemporaryFolder tmp;
    auto notExecutable = tmp / "plain";
    std::FILE* f = std::fopen(notExecutable.c_str(), "w");
    std::fputs("data", f);
    std::fclose(f);
    EXPECT_EQ(runner.run({notExecutable.string()}).error(), SpawnError::cannotStart);
}

TEST(PosixProcessRunner, looksTheProgramUpOnThePath) {
    testing::TemporaryFolder tmp;
    std::filesystem::create_symlink("/bin/echo", tmp / "quillory-probe");
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (tmp.path().string() + ":" + oldPath).c_str(), 1);
    auto result = PosixProcessRunner().run({"quillory-probe", "found"});
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(text(result->output), "found\n");
}

TEST(PosixProcessRunner, killsAChildPastItsTimeLimit) {
    PosixProcessRunner runner;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.run({"sleep", "30"}, 200ms).error(), SpawnError::timedOut);
    // Bounded well below the child's own length: it was killed, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);

    auto quick = runner.run({"echo", "in time"}, 10s);
    ASSERT_TRUE(quick);
    EXPECT_EQ(text(quick->output), "in time\n");
}

} // namespace
} // namespace quillory::posix
