#include "recording/BrowserNavigationEventConsumptionManager.h"

#include "browser/BrowserPageEvents.h"
#include "recording/EventReducer.h"

#include <optional>

namespace quillory {

void BrowserNavigationEventConsumptionManager::addNavigationEvent(std::int64_t tabID,
                                                                  std::shared_ptr<const BrowserNavigationEvent> event) {
    tabIDToUnconsumedNavigationEventsMap[tabID].push_back(std::move(event));
}

BrowserNavigationEventConsumptionManager::Consumed
BrowserNavigationEventConsumptionManager::consumeNavigationEvents(std::int64_t tabID) {
    Consumed result;
    auto found = tabIDToUnconsumedNavigationEventsMap.find(tabID);
    if (found == tabIDToUnconsumedNavigationEventsMap.end()) return result;
    auto events = std::move(found->second);
    found->second.clear();

    std::optional<SystemTime> earliestStart, latestLoad;
    for (const auto& event : events) {
        const SystemTime t = event->timestamp();
        if (eventAs<BrowserNavigationStartedEvent>(event)) {
            if (!earliestStart || t < *earliestStart) earliestStart = t;
        } else if (eventAs<BrowserNavigationCommittedEvent>(event)) {
            result.committedURLs.push_back(event->url);
            if (!latestLoad || t > *latestLoad) latestLoad = t;
        } else if (eventAs<BrowserDOMContentLoadedEvent>(event)) {
            if (!latestLoad || t > *latestLoad) latestLoad = t;
        }
    }
    if (earliestStart && latestLoad)
        result.pageLoadMilliseconds = static_cast<std::uint64_t>(millisecondsBetween(*earliestStart, *latestLoad));
    return result;
}

} // namespace quillory
