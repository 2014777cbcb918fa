#pragma once

#include "platform/RecentCalls.h"
#include "platform/Telemetry.h"

#include <deque>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quillory::platform {

// The Linux build's crash reporter: sends nothing, keeps the latest calls.
class NullCrashReporter final : public CrashReporter {
public:
    struct Started {
        std::string endpoint;
        bool debug = false;
        friend bool operator==(const Started&, const Started&) = default;
    };
    struct UserSet {
        std::string id;
        friend bool operator==(const UserSet&, const UserSet&) = default;
    };
    struct Message {
        std::string text;
        friend bool operator==(const Message&, const Message&) = default;
    };
    using Call = std::variant<Started, UserSet, Message>;

    void start(std::string endpoint, bool debug) override { record_.add(Started{std::move(endpoint), debug}); }
    void setUser(std::string id) override { record_.add(UserSet{std::move(id)}); }
    void captureMessage(std::string message) override { record_.add(Message{std::move(message)}); }

    const std::deque<Call>& calls() const { return record_.calls(); }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (auto& call : record_.calls())
            if (auto* message = std::get_if<Message>(&call)) texts.push_back(message->text);
        return texts;
    }
    void clear() { record_.clear(); }

private:
    RecentCalls<Call> record_;
};

} // namespace quillory::platform
