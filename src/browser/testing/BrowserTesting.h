#pragma once

// Test support: the message fixtures, a log that keeps its lines, and requests as an extension sends them.

#include "core/AsioDispatcher.h"
#include "core/Json.h"
#include "model/testing/RecordingLogTesting.h"
#include "platform/HttpServer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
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

inline platform::HttpRequest extensionPost(std::string body, std::uint16_t port,
                                           std::string origin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop") {
    platform::HttpRequest request{"POST", "/", {{"Host", "127.0.0.1:" + std::to_string(port)}}, std::move(body)};
    if (!origin.empty()) request.headers.emplace_back("Origin", std::move(origin));
    return request;
}

// Hands out the real queues and keeps them, so a test can wait until one has run everything queued before.
class DrainableDispatcher final : public Dispatcher {
public:
    RunLoop& mainQueue() override { return inner_.mainQueue(); }
    std::shared_ptr<Queue> makeSerialQueue(std::string label) override {
        auto queue = inner_.makeSerialQueue(std::move(label));
        queues_.push_back(queue);
        return queue;
    }
    Queue& globalQueue(Priority priority) override { return inner_.globalQueue(priority); }
    void concurrentPerform(std::size_t n, std::function<void(std::size_t)> fn) override {
        inner_.concurrentPerform(n, std::move(fn));
    }
    Clock& clock() override { return inner_.clock(); }

    bool drain() {
        for (auto& queue : queues_) {
            std::promise<void> done;
            auto future = done.get_future();
            queue->post([&done] { done.set_value(); });
            if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return false;
        }
        return true;
    }

private:
    AsioDispatcher inner_{4};
    std::vector<std::shared_ptr<Queue>> queues_;
};

// Counts calls from other threads and lets the test wait, with a bound, for a number of them.
class Counter {
public:
    void add() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    bool waitFor(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return count_ >= count; });
    }
    int value() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

} // namespace quillory::testing
