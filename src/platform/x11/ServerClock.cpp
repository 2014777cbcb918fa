#include "platform/x11/ServerClock.h"

#include <algorithm>

namespace quillory::x11 {

SystemTime ServerClock::toWall(std::uint32_t serverTime, std::chrono::steady_clock::time_point readAt, SystemTime wallAt) {
    if (serverTime < lastServerTime_ && lastServerTime_ - serverTime > 0x80000000u) ++epochs_;
    lastServerTime_ = serverTime;
    const std::int64_t server = (epochs_ << 32) + static_cast<std::int64_t>(serverTime);
    const std::int64_t ours = std::chrono::duration_cast<std::chrono::milliseconds>(readAt.time_since_epoch()).count();
    const std::int64_t offset = ours - server;
    closestOffset_ = std::min(closestOffset_, offset);
    const std::int64_t pause = server - lastServer_;
    if (!usedOffset_ || pause > keptInterval.count()) {
        usedOffset_ = usedOffset_ ? std::max(closestOffset_, *usedOffset_ - (pause - keptInterval.count())) : closestOffset_;
        // Our two clocks' difference is taken with the offset, so that a stamp is the server's time alone: read
        // apart by a fraction of a millisecond, a press and its release stamped in the same millisecond would
        // otherwise swap places.
        wallMinusSteady_ = wallAt - std::chrono::time_point_cast<SystemTime::duration>(SystemTime() + readAt.time_since_epoch());
    }
    lastServer_ = std::max(lastServer_, server);
    return SystemTime() + wallMinusSteady_ + std::chrono::milliseconds(server + *usedOffset_);
}

} // namespace quillory::x11
