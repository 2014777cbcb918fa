#pragma once

// Test support: what the system's unzip tool says about an archive, run from a word list like every child.

#include "platform/posix/PosixProcessRunner.h"

#include <string>
#include <vector>

namespace quillory::posix {

inline std::string unzip(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "unzip");
    PosixProcessRunner runner;
    auto result = runner.run(std::move(arguments));
    return result ? std::string(result->output.begin(), result->output.end()) : std::string();
}

} // namespace quillory::posix
