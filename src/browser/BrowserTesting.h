#pragma once

// Test support: the message fixtures, a log that keeps its lines, and requests as an extension sends them.

#include "core/Json.h"
#include "model/LogSink.h"
#include "platform/HttpServer.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::testing {

inline std::string messageFixtureText(std::string_view name) {
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/browser-messages/" + std::string(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline json::Object messageFixture(std::string_view name) {
    return json::parse(messageFixtureText(name))->as_object();
}

class RecordingLog final : public LogSink {
public:
    void log(std::string_view message, bool echo) override {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(message);
        echoed_.push_back(echo);
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::size_t count(std::string_view prefix) const {
        std::lock_guard lock(mutex_);
        return std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.starts_with(prefix); });
    }
    // Whether the last line that starts with `prefix` went to the console too.
    bool echoed(std::string_view prefix) const {
        std::lock_guard lock(mutex_);
        for (std::size_t i = lines_.size(); i-- > 0;)
            if (lines_[i].starts_with(prefix)) return echoed_[i];
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<bool> echoed_;
};

inline platform::HttpRequest extensionPost(std::string body, std::uint16_t port,
                                           std::string origin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop") {
    platform::HttpRequest request{"POST", "/", {{"Host", "127.0.0.1:" + std::to_string(port)}}, std::move(body)};
    if (!origin.empty()) request.headers.emplace_back("Origin", std::move(origin));
    return request;
}

} // namespace quillory::testing
