#pragma once

#include <chrono>

namespace quillory {

using Duration = std::chrono::nanoseconds;
using SystemTime = std::chrono::system_clock::time_point;
using MonotonicTime = std::chrono::steady_clock::time_point;

// Both clocks behind one interface so that tests can drive time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual SystemTime wallNow() const = 0;
    virtual MonotonicTime monotonicNow() const = 0;
};

class SystemClock final : public Clock {
public:
    SystemTime wallNow() const override { return std::chrono::system_clock::now(); }
    MonotonicTime monotonicNow() const override { return std::chrono::steady_clock::now(); }
};

} // namespace quillory
