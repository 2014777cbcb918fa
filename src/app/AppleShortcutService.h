#pragma once

#include "model/ShortcutElement.h"
#include "platform/ProcessRunner.h"

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillory {

// The only way to the `shortcuts` command-line tool. Every command is a list of words that reaches the program
// word for word (no shell); nothing is kept between calls. Where the tool is missing (always on Linux), the
// presence check fails and a listing gives none.
class AppleShortcutService {
public:
    AppleShortcutService() = delete;

    // The presence check and each listing command are bounded: a tool that hangs counts as not started.
    static constexpr auto listingTimeLimit = std::chrono::seconds(5);

    // What the command printed on standard output and standard error together; its exit status is not looked at.
    // Without a time limit it waits as long as the command runs (the runner's `shortcuts run`).
    static std::expected<std::string, platform::SpawnError> run(platform::ProcessRunner& runner,
                                                                std::vector<std::string> command,
                                                                std::optional<platform::Duration> timeLimit = {});
    // The printed lines, without the empty ones; fails exactly when `run` does.
    static std::expected<std::vector<std::string>, platform::SpawnError>
    outputLines(platform::ProcessRunner& runner, std::vector<std::string> command,
                std::optional<platform::Duration> timeLimit = {});
    // The folders in the tool's order, then the shortcuts in no folder; none when any command of it failed.
    static std::optional<std::vector<ShortcutElement>> listShortcuts(platform::ProcessRunner& runner);
    // The names of `all` that are none of `inFolders`, in order, a repeated name repeated.
    static std::vector<std::string> notInFolders(const std::vector<std::string>& all,
                                                 const std::vector<std::string>& inFolders);
    // "which shortcuts" printed a line.
    static bool isToolInstalled(platform::ProcessRunner& runner);
};

} // namespace quillory
