#pragma once

// Helpers shared by the input tests.

#include "model/LogSink.h"
#include "platform/sim/SimTesting.h"

#include <string>
#include <utility>
#include <vector>

namespace quillory::testing {

// Every line logged, with whether it was echoed to the console.
struct LoggedLines final : LogSink {
    std::vector<std::pair<std::string, bool>> lines;
    void log(std::string_view message, bool echo) override { lines.emplace_back(std::string(message), echo); }
    bool contains(std::string_view text) const {
        for (const auto& [line, echo] : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

} // namespace quillory::testing
