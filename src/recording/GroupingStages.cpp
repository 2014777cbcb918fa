// Stages 7 to 9 in their plain form: each event is its own group and stands for itself.

#include "recording/EventReducer.h"

namespace quillory::EventReducer {

void groupEvents(std::vector<EventGroup>& groups, const EventPtr& event) {
    groups.push_back({event});
}

EventList pickBestEvents(const std::vector<EventGroup>& groups) {
    EventList best;
    best.reserve(groups.size());
    for (const auto& group : groups)
        for (const auto& event : group)
            best.push_back(event);
    return best;
}

EventList mergeBrowserClickEvents(const EventList& events) {
    return events;
}

} // namespace quillory::EventReducer
