#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace quillory::platform {

// Nothing leaves the machine: the Linux build's telemetry keeps what it was given, for tests and for a look in a
// debugger. Only the latest calls are kept, so a long-running process does not grow.
template <class Call>
class RecentCalls {
public:
    static constexpr std::size_t kept = 256;
    void add(Call call) {
        if (calls_.size() == kept) calls_.pop_front();
        calls_.push_back(std::move(call));
    }
    const std::deque<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

private:
    std::deque<Call> calls_;
};

} // namespace quillory::platform
