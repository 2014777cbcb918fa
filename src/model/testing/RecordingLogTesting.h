#pragma once

// A log for tests that keeps every line.

#include "model/LogSink.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::testing {

struct RecordingLog final : LogSink {
    void log(std::string_view message, bool echo) override {
        std::lock_guard lock(mutex);
        lines.emplace_back(message);
        if (echo) echoedLines.emplace_back(message);
    }
    bool hasLineStartingWith(std::string_view prefix) const {
        std::lock_guard lock(mutex);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
    }
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> echoedLines;
};

} // namespace quillory::testing
