#pragma once

#include "platform/EventPoster.h"
#include "platform/sim/DesktopModel.h"

#include <optional>
#include <vector>

namespace quillory::sim {

struct PostedEvent {
    platform::SynthEvent event;
    Duration at{}; // virtual time since the loop started
    std::optional<platform::Pid> frontmost;
};

// Synthesized events: logged at once, then delivered (through the taps, as the real system does) in a
// main-queue task of their own.
class SimEventPoster final : public platform::EventPoster {
public:
    explicit SimEventPoster(DesktopModel& model) : model_(model) {}
    void post(const platform::SynthEvent& event) override;

    const std::vector<PostedEvent>& postedEvents() const { return log_; }
    void clearPostedEvents() { log_.clear(); }
    void setRouteSyntheticThroughTaps(bool route) { routeThroughTaps_ = route; }

private:
    DesktopModel& model_;
    std::vector<PostedEvent> log_;
    bool routeThroughTaps_ = true;
};

} // namespace quillory::sim
