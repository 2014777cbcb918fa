#include "platform/sim/SimProcessRunner.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

using platform::outputLines;
using platform::SpawnError;
using Lines = std::vector<std::string>;

TEST(SimProcessRunner, answersFromItsTableAndRecordsEveryArgv) {
    SimProcessRunner runner;
    runner.setProgram("tool", platform::ProcessResult{outputBytes("out\n"), 3});
    EXPECT_EQ(runner.run({"tool", "a;b $(x) \"q\""})->exitStatus, 3);
    EXPECT_EQ(runner.run({"absent"}).error(), SpawnError::notFound);
    EXPECT_EQ(runner.run({}).error(), SpawnError::cannotStart);
    EXPECT_EQ(runner.runs(), (std::vector<Lines>{{"tool", "a;b $(x) \"q\""}, {"absent"}, {}}));
}

TEST(SimProcessRunner, whichFindsOnlyInstalledPrograms) {
    SimProcessRunner runner;
    EXPECT_EQ(outputLines(runner, {"which", "shortcuts"}).value(), Lines{});
    runner.installShortcuts({});
    EXPECT_EQ(outputLines(runner, {"which", "shortcuts"}).value(), Lines{"/usr/bin/shortcuts"});
}

TEST(SimProcessRunner, scriptedShortcutsListsByFolderAndRuns) {
    SimProcessRunner runner;
    runner.installShortcuts({.folders = {{"Work \"$HOME\"", {"Mail", "Notes"}}, {"Empty", {}}},
                             .unfiled = {"Mail", "Timer"},
                             .runOutcomes = {{"Timer", {outputBytes("Error: failed\n"), 1}}}});
    EXPECT_EQ(outputLines(runner, {"shortcuts", "list", "--folders"}).value(), (Lines{"Work \"$HOME\"", "Empty"}));
    EXPECT_EQ(outputLines(runner, {"shortcuts", "list", "--folder-name", "Work \"$HOME\""}).value(),
              (Lines{"Mail", "Notes"}));
    EXPECT_EQ(outputLines(runner, {"shortcuts", "list", "--folder-name", "Empty"}).value(), Lines{});
    EXPECT_EQ(outputLines(runner, {"shortcuts", "list"}).value(), (Lines{"Mail", "Notes", "Mail", "Timer"}));
    auto run = runner.run({"shortcuts", "run", "Timer"});
    EXPECT_EQ(run->exitStatus, 1);
    EXPECT_EQ(run->output, outputBytes("Error: failed\n"));
}

} // namespace
} // namespace quillory::sim
