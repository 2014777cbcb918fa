#pragma once

#include "browser/BrowserEvent.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillory {

// The navigations of each tab that no browser step has yet turned into a page-load wait. Lives for one
// reduction.
class BrowserNavigationEventConsumptionManager {
public:
    struct Consumed {
        std::vector<platform::Url> committedURLs;
        // From the earliest start to the latest commit or page load; 0 without both.
        std::uint64_t pageLoadMilliseconds = 0;
    };

    virtual ~BrowserNavigationEventConsumptionManager() = default;

    virtual void addNavigationEvent(std::int64_t tabID, std::shared_ptr<const BrowserNavigationEvent> event);
    // Empties the tab's list and sums it up.
    virtual Consumed consumeNavigationEvents(std::int64_t tabID);

    std::map<std::int64_t, std::vector<std::shared_ptr<const BrowserNavigationEvent>>>
        tabIDToUnconsumedNavigationEventsMap;
};

} // namespace quillory
