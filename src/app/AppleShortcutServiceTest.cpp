#include "app/AppleShortcutService.h"

#include "platform/posix/PosixProcessRunner.h"
#include "platform/testing/TemporaryFolderTesting.h"
#include "platform/sim/SimProcessRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace quillory {
namespace {

using Lines = std::vector<std::string>;
using Folder = ShortcutElement::Folder;
using Shortcut = ShortcutElement::Shortcut;

TEST(AppleShortcutService, listsFoldersThenTheShortcutsInNoFolder) {
    struct Case {
        const char* what;
        sim::ShortcutsLibrary library;
        std::vector<ShortcutElement> expected;
    };
    const Case cases[] = {
        {"no folders", {{}, {"Timer", "Mail", "Timer"}, {}},
         {{Shortcut{"Timer"}}, {Shortcut{"Mail"}}, {Shortcut{"Timer"}}}},
        {"filed ones only in their folder, an empty folder kept, a name filed elsewhere left out of the top",
         {{{"Work \"$HOME\"", {"Mail", "Notes"}}, {"Empty", {}}}, {"Mail", "Clock", "Clock"}, {}},
         {{Folder{"Work \"$HOME\"", {"Mail", "Notes"}}}, {Folder{"Empty", {}}}, {Shortcut{"Clock"}}, {Shortcut{"Clock"}}}},
    };
    for (const auto& c : cases) {
        sim::SimProcessRunner runner;
        runner.installShortcuts(c.library);
        EXPECT_TRUE(AppleShortcutService::isToolInstalled(runner)) << c.what;
        EXPECT_EQ(AppleShortcutService::listShortcuts(runner), c.expected) << c.what;
    }
}

TEST(AppleShortcutService, aMissingOrHungToolGivesNoListAndCountsAsNotInstalled) {
    sim::SimProcessRunner missing;
    EXPECT_FALSE(AppleShortcutService::isToolInstalled(missing));
    EXPECT_EQ(AppleShortcutService::listShortcuts(missing), std::nullopt);
    EXPECT_EQ(AppleShortcutService::outputLines(missing, {"shortcuts", "list"}).error(), platform::SpawnError::notFound);

    // Each listing command is bounded; the tool answers the folders but hangs on the first folder's list.
    sim::SimProcessRunner hung;
    std::vector<std::optional<platform::Duration>> limits;
    hung.setProgram("shortcuts", [&](const std::vector<std::string>& argv, std::optional<platform::Duration> limit)
                                     -> std::expected<platform::ProcessResult, platform::SpawnError> {
        limits.push_back(limit);
        if (argv.size() == 3) return platform::ProcessResult{sim::outputBytes("A\nB\n"), 0};
        return std::unexpected(platform::SpawnError::timedOut);
    });
    EXPECT_EQ(AppleShortcutService::listShortcuts(hung), std::nullopt);
    const std::optional<platform::Duration> fiveSeconds = std::chrono::seconds(5);
    EXPECT_EQ(limits, (std::vector{fiveSeconds, fiveSeconds}));  // no further command after the failure

    sim::SimProcessRunner hungWhich;
    hungWhich.setProgram("which", [](const auto&, std::optional<platform::Duration> limit)
                                      -> std::expected<platform::ProcessResult, platform::SpawnError> {
        if (limit) return std::unexpected(platform::SpawnError::timedOut);
        return platform::ProcessResult{sim::outputBytes("/usr/bin/shortcuts\n"), 0};
    });
    EXPECT_FALSE(AppleShortcutService::isToolInstalled(hungWhich));
}

TEST(AppleShortcutService, keepsWhatTheToolPrintedWhateverItsStatus) {
    sim::SimProcessRunner runner;
    runner.setProgram("shortcuts", platform::ProcessResult{sim::outputBytes("A\r\n\n\n  B \n\xff\n"), 1});
    EXPECT_EQ(AppleShortcutService::outputLines(runner, {"shortcuts", "list"}).value(),
              (Lines{"A\r", "  B ", "\xEF\xBF\xBD"}));
    EXPECT_EQ(AppleShortcutService::run(runner, {"shortcuts", "run", "x"}).value(), "A\r\n\n\n  B \n\xEF\xBF\xBD\n");
    EXPECT_EQ(runner.runs().back(), (Lines{"shortcuts", "run", "x"}));
}

// A stand-in tool on the search path, started by the real process runner: names reach it word for word.
TEST(AppleShortcutService, passesFolderNamesToARealToolAsOneWordEach) {
    testing::TemporaryFolder bin;
    {
        std::ofstream tool(bin / "shortcuts");
        tool << "#!/bin/sh\n"
                "if [ \"$1 $2\" = 'list --folders' ]; then printf '%s\\n' 'Work \"$HOME\" `id`' 'Empty'; exit 0; fi\n"
                "if [ \"$1 $2\" = 'list --folder-name' ]; then\n"
                "  [ \"$3\" = 'Work \"$HOME\" `id`' ] && printf 'Mail\\nNotes\\n'; exit 0; fi\n"
                "if [ \"$1\" = list ]; then printf 'Mail\\nNotes\\nClock\\n'; exit 0; fi\n"
                "echo \"unknown: $*\" >&2; exit 64\n";
    }
    std::filesystem::permissions(bin / "shortcuts", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path().string() + ":" + oldPath).c_str(), 1);

    posix::PosixProcessRunner runner;
    const auto listed = AppleShortcutService::listShortcuts(runner);
    const auto unknown = AppleShortcutService::outputLines(runner, {"shortcuts", "frobnicate"});
    ::setenv("PATH", oldPath.c_str(), 1);

    EXPECT_EQ(listed, (std::vector<ShortcutElement>{{Folder{"Work \"$HOME\" `id`", {"Mail", "Notes"}}},
                                                    {Folder{"Empty", {}}},
                                                    {Shortcut{"Clock"}}}));
    EXPECT_EQ(unknown.value(), Lines{"unknown: frobnicate"});  // standard error, with a failing status
}

} // namespace
} // namespace quillory
