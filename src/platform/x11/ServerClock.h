#pragma once

#include "core/Clock.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace quillory::x11 {

// The X server's event times on our wall clock. The server counts milliseconds of its own, 32 bits wide; an
// event is read some delay after it happened, so the smallest difference to our clock seen so far is the best
// guess of the offset (a delay only adds to it). A better guess is taken up only across a pause: taken up
// between two events close in time it would put the later one before the earlier (a click's release before its
// press, when a loaded reader saw the press late and the release at once) or shrink the time between them below
// the intervals a recording measures. Times between events stay the server's, never less than `keptInterval`
// across a pause.
class ServerClock {
public:
    static constexpr std::chrono::milliseconds keptInterval{1000};

    SystemTime toWall(std::uint32_t serverTime, std::chrono::steady_clock::time_point readAt, SystemTime wallAt);

private:
    std::int64_t epochs_ = 0, closestOffset_ = INT64_MAX;
    std::uint32_t lastServerTime_ = 0;
    std::optional<std::int64_t> usedOffset_;
    std::int64_t lastServer_ = 0;
    SystemTime::duration wallMinusSteady_{};
};

} // namespace quillory::x11
