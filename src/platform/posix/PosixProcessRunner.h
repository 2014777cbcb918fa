#pragma once

#include "platform/ProcessRunner.h"

namespace quillory::posix {

// posix_spawnp with one pipe on standard output and standard error; standard input is inherited.
// With a time limit the child leads a process group of its own, so that a time-out also ends
// whatever it started and nothing keeps the pipe open after the kill.
class PosixProcessRunner final : public platform::ProcessRunner {
public:
    std::expected<platform::ProcessResult, platform::SpawnError> run(
        std::vector<std::string> argv, std::optional<platform::Duration> timeLimit = std::nullopt) override;
};

} // namespace quillory::posix
