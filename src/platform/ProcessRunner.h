#pragma once

#include "platform/Types.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::platform {

// Standard output and standard error share one pipe, so both land here in the order written.
struct ProcessResult {
    Bytes output;
    int exitStatus = 0;  // the exit code, or 128 + the signal for a child that was killed
    friend bool operator==(const ProcessResult&, const ProcessResult&) = default;
};

enum class SpawnError {
    notFound,     // no program of that name on the search path
    cannotStart,  // found, but it could not be started (or argv was empty)
    timedOut,     // killed after the time limit
};

std::string_view name(SpawnError error);

// Starts programs from an argument vector. No shell ever reads the words: each one reaches
// the program as exactly one argument. The program is looked up on PATH.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Blocks until the child has closed its output and has been reaped, or the limit passed.
    virtual std::expected<ProcessResult, SpawnError> run(std::vector<std::string> argv,
                                                         std::optional<Duration> timeLimit = std::nullopt) = 0;
};

// The output split at line feeds, without the empty pieces. Nothing else is trimmed, so a
// carriage return stays part of its line. Invalid UTF-8 becomes U+FFFD.
std::vector<std::string> outputLines(const Bytes& output);
// Runs argv and splits its output; the exit status is not examined.
std::expected<std::vector<std::string>, SpawnError> outputLines(ProcessRunner& runner, std::vector<std::string> argv,
                                                                std::optional<Duration> timeLimit = std::nullopt);

} // namespace quillory::platform
