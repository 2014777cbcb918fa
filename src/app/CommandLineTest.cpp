// The Quillory executable run as a new user runs it: a child process on a temporary home.

#include "platform/testing/TemporaryFolderTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;

const fs::path welcomeExport = fs::path(QUILLORY_SOURCE_DIR) / "examples" / "Welcome.quillory";

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ChildRun {
    int status = -1;
    std::string out;
    std::string err;
};

class CommandLineTest : public ::testing::Test {
protected:
    testing::TemporaryFolder tmp;
    fs::path home = tmp / "home";

    void SetUp() override { fs::create_directories(home); }

    // A child under way; `finish` waits for it and reads what it printed.
    struct Child {
        pid_t pid = -1;
        fs::path out, err;
    };

    // `quilloryHome` none leaves QUILLORY_HOME unset. HOME is a folder of the test's, so nothing ever reaches
    // the real home.
    Child start(std::vector<std::string> arguments, std::optional<std::string> quilloryHome,
                const fs::path& workingFolder) {
        arguments.insert(arguments.begin(), QUILLORY_EXECUTABLE);
        std::vector<std::string> environment{"HOME=" + (tmp / "real-home").string(), "PATH=/usr/bin:/bin"};
        if (quilloryHome) environment.push_back("QUILLORY_HOME=" + *quilloryHome);
        // A sanitizer build's child reports under the same rules as the test.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
        const auto pointers = [](std::vector<std::string>& words) {
            std::vector<char*> out;
            for (auto& word : words) out.push_back(word.data());
            out.push_back(nullptr);
            return out;
        };
        auto argv = pointers(arguments);
        auto envp = pointers(environment);
        const auto number = std::to_string(children_++);
        Child child{.out = tmp / ("stdout-" + number), .err = tmp / ("stderr-" + number)};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }
    Child start(std::vector<std::string> arguments) { return start(std::move(arguments), home.string(), tmp.path()); }
    ChildRun finish(const Child& child) {
        ChildRun run;
        if (child.pid > 0) {
            int status = 0;
            ::waitpid(child.pid, &status, 0);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        run.out = contentOf(child.out);
        run.err = contentOf(child.err);
        return run;
    }
    ChildRun quillory(std::vector<std::string> arguments, std::optional<std::string> quilloryHome,
                      const fs::path& workingFolder) {
        return finish(start(std::move(arguments), std::move(quilloryHome), workingFolder));
    }
    ChildRun quillory(std::vector<std::string> arguments) {
        return quillory(std::move(arguments), home.string(), tmp.path());
    }

    fs::path storeFolder() const { return home / ".local" / "share" / "Quillory"; }

    // The macros `--list` prints: its lines that are not steps.
    std::size_t storedMacroCount() {
        auto listed = quillory({"--list"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::size_t count = 0;
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != ' ') ++count;
        return count;
    }

private:
    int children_ = 0;
};

const std::string storeInUse = "Quillory: Another Quillory is using the store in ";

TEST_F(CommandLineTest, listPrintsOnlyTheListing) {
    auto first = quillory({"--list"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "Untitled (0 steps)\n");
    // A first launch is no failure.
    EXPECT_EQ(first.err.find("Failed to load"), std::string::npos) << first.err;

    auto imported = quillory({"--import", welcomeExport.string(), "--list"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(imported.out.starts_with("Imported 2 macros from " + welcomeExport.string() +
                                         "\nUntitled (0 steps)\nSay hello (4 steps)\n  1. "))
        << imported.out;
    EXPECT_EQ(imported.out.find("Event reducer logs"), std::string::npos);
    EXPECT_EQ(imported.out.find("creating"), std::string::npos);

    // The log lines carry the real date, not a fixed one.
    const auto log = contentOf(home / ".local" / "state" / "quillory" / "logfile.log");
    EXPECT_NE(log.find("loading persisted data"), std::string::npos);
    EXPECT_EQ(log.find("01-01-2024"), std::string::npos) << log;
}

TEST_F(CommandLineTest, concurrentImportsLoseNothingAndOnlyARefusedOneFails) {
    std::size_t imported = 0;
    for (int round = 0; round < 20; ++round) {
        const auto first = start({"--import", welcomeExport.string()});
        const auto second = start({"--import", welcomeExport.string()});
        for (const auto& run : {finish(first), finish(second)}) {
            if (run.status == 0) {
                EXPECT_TRUE(run.out.starts_with("Imported 2 macros")) << run.out;
                ++imported;
            } else {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.out, "");
                EXPECT_NE(run.err.find(storeInUse + storeFolder().string()), std::string::npos) << run.err;
            }
        }
        ASSERT_EQ(storedMacroCount(), 1 + 2 * imported) << "round " << round;
    }
    EXPECT_GE(imported, 20u);
}

TEST_F(CommandLineTest, aRecordingHoldsTheStoreForItsLifeWhileReadersStillRead) {
    const fs::path desktop = fs::path(QUILLORY_SOURCE_DIR) / "tests" / "fixtures" / "notes-frontmost.json";
    const auto recording = start({"--desktop", desktop.string(), "--record", "Held"});
    // The notice comes once the recording has begun, well after the lock was taken.
    for (int i = 0; i < 500 && contentOf(recording.err).find("Recording into") == std::string::npos; ++i)
        ::usleep(10'000);
    ASSERT_NE(contentOf(recording.err).find("Recording into Held"), std::string::npos) << contentOf(recording.err);

    const auto during = quillory({"--import", welcomeExport.string()});
    EXPECT_EQ(during.status, 1);
    EXPECT_EQ(during.out, "");
    EXPECT_NE(during.err.find(storeInUse), std::string::npos) << during.err;
    // The running program refuses for the same reason; the readers read without waiting.
    const auto program = quillory({});
    EXPECT_EQ(program.status, 1);
    EXPECT_NE(program.err.find(storeInUse), std::string::npos) << program.err;
    // Nor do they touch the browser endpoint, which the recording may hold.
    for (const auto& reader : {quillory({"--list"}), quillory({"--export", (tmp / "all.quillory").string()})}) {
        EXPECT_EQ(reader.status, 0) << reader.err;
        EXPECT_EQ(reader.err.find("browser extension server"), std::string::npos) << reader.err;
    }

    ::kill(recording.pid, SIGINT);
    const auto recorded = finish(recording);
    EXPECT_EQ(recorded.status, 0) << recorded.err;
    const auto after = quillory({"--import", welcomeExport.string()});
    EXPECT_EQ(after.status, 0) << after.err;
    // Untitled, the recording and the two imported macros.
    EXPECT_EQ(storedMacroCount(), 4u);
}

TEST_F(CommandLineTest, importThatCannotBeSavedFailsAndSaysWhy) {
    fs::create_directories(storeFolder());
    fs::permissions(storeFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    // Folder modes do not bind root; there a file standing in the folder's place keeps the store from being written.
    if (std::ofstream(storeFolder() / "probe")) {
        fs::permissions(storeFolder(), fs::perms::owner_all);
        fs::remove_all(storeFolder());
        std::ofstream(storeFolder()) << "not a folder";
    }

    auto run = quillory({"--import", welcomeExport.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Couldn't save the store in " + storeFolder().string() + ": "), std::string::npos)
        << run.err;
    if (fs::is_directory(storeFolder())) fs::permissions(storeFolder(), fs::perms::owner_all);
}

TEST_F(CommandLineTest, damagedExportGivesThePlainMessage) {
    const fs::path damaged = tmp / "damaged.quillory";
    std::ofstream(damaged) << "these are not sealed macros";
    auto run = quillory({"--import", damaged.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(damaged.string() + " is not a Quillory export file, or it is damaged\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("authenticationFailure"), std::string::npos);
    EXPECT_EQ(run.err.find("incorrectParameterSize"), std::string::npos);

    auto missingFolder = quillory({"--export", (tmp / "no-such-folder" / "x.quillory").string()});
    EXPECT_EQ(missingFolder.status, 1);
    EXPECT_NE(missingFolder.err.find("Couldn't export macros to " + (tmp / "no-such-folder" / "x.quillory").string() +
                                     ": no such file or folder"),
              std::string::npos)
        << missingFolder.err;
}

TEST_F(CommandLineTest, relativeHomeCountsFromTheWorkingFolderAndAnEmptyOneIsRefused) {
    auto relative = quillory({"--import", welcomeExport.string()}, "trial", tmp.path());
    EXPECT_EQ(relative.status, 0) << relative.err;
    EXPECT_TRUE(fs::exists(tmp / "trial" / ".local" / "share" / "Quillory" / "store.quillorydb"));
    EXPECT_FALSE(fs::exists(tmp / "real-home" / ".local"));

    auto empty = quillory({"--list"}, "", tmp.path());
    EXPECT_EQ(empty.status, 2);
    EXPECT_NE(empty.err.find("QUILLORY_HOME"), std::string::npos);
    EXPECT_FALSE(fs::exists(tmp / "real-home" / ".local"));
}

TEST_F(CommandLineTest, helpAndUnknownOptions) {
    auto help = quillory({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: Quillory")) << help.out;
    EXPECT_EQ(help.err, "");

    auto unknown = quillory({"--lsit"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.starts_with("Quillory: unknown option --lsit\nusage:")) << unknown.err;
    auto missingValue = quillory({"--import"});
    EXPECT_EQ(missingValue.status, 2);
    EXPECT_TRUE(missingValue.err.starts_with("Quillory: --import needs a FILE\n")) << missingValue.err;
    // URLs and files are for the running program, never beside a command.
    auto mixed = quillory({"quillory://run-macro/x", "--list"});
    EXPECT_EQ(mixed.status, 2);
    EXPECT_TRUE(mixed.err.starts_with("Quillory: quillory://run-macro/x is no option")) << mixed.err;
}

} // namespace
} // namespace quillory
