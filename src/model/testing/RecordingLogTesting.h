#pragma once

// The one log tests give the code they check: it keeps every line, and which of them went to the console too.
// Writers on other threads are safe; a test that reads while they may still write takes a snapshot.

#include "model/LogSink.h"

#include <algorithm>
#include <iterator>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::testing {

struct RecordingLog final : LogSink {
    void log(std::string_view message, bool echo) override {
        std::lock_guard lock(mutex);
        lines.emplace_back(message);
        echoes.push_back(echo);
        if (echo) echoedLines.emplace_back(message);
    }

    std::vector<std::string> snapshot() const {
        std::lock_guard lock(mutex);
        return lines;
    }
    std::size_t count(std::string_view prefix) const {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
    }
    bool hasLineStartingWith(std::string_view prefix) const { return count(prefix) > 0; }
    // Whether the last line that starts with `prefix` went to the console too.
    bool echoed(std::string_view prefix) const {
        std::lock_guard lock(mutex);
        for (std::size_t i = lines.size(); i-- > 0;)
            if (lines[i].starts_with(prefix)) return echoes[i];
        return false;
    }
    // Every line but those equal to `line`.
    std::vector<std::string> without(std::string_view line) const {
        std::lock_guard lock(mutex);
        std::vector<std::string> rest;
        std::ranges::copy_if(lines, std::back_inserter(rest), [&](const std::string& l) { return l != line; });
        return rest;
    }

    mutable std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<bool> echoes;
    std::vector<std::string> echoedLines;
};

} // namespace quillory::testing
