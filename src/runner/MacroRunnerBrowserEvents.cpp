#include "runner/MacroRunner.h"

#include "browser/BrowserPageEvents.h"

namespace quillory {

namespace {

// More downloads at once than this pause the run until some have ended.
constexpr std::int64_t maximumConcurrentDownloads = 4;

} // namespace

void MacroRunner::handleBrowserEvent(const BrowserEventPtr& event) {
    if (auto* loaded = eventAs<BrowserDOMContentLoadedEvent>(event)) {
        services_.mainQueue.post([this, tabID = loaded->tabID] {
            --pendingPageLoadCount;
            handleContentLoaded(tabID);
        });
    } else if (auto* started = eventAs<BrowserNavigationStartedEvent>(event)) {
        services_.mainQueue.post([this, tabID = started->tabID] {
            ++pendingPageLoadCount;
            handleNavigationStarted(tabID);
        });
    } else if (eventAs<BrowserNavigationErrorOccurredEvent>(event)) {
        services_.mainQueue.post([this] { --pendingPageLoadCount; });
    } else if (auto* download = eventAs<BrowserDownloadStartedEvent>(event)) {
        services_.mainQueue.post([this, count = download->numCurrentDownloads] {
            if (count > maximumConcurrentDownloads && !isAborted) isPaused = true;
            if (services_.concurrentDownloadsStatusChanged) services_.concurrentDownloadsStatusChanged();
        });
    } else if (auto* ended = eventAs<BrowserDownloadEndedEvent>(event)) {
        services_.mainQueue.post([this, count = ended->numCurrentDownloads] {
            if (count <= maximumConcurrentDownloads && isPaused.get()) {
                isPaused = false;
                if (unpauseCallback) unpauseCallback();
            }
            if (services_.concurrentDownloadsStatusChanged) services_.concurrentDownloadsStatusChanged();
        });
    } else if (auto* changed = eventAs<IdentificationStrategyChangedEvent>(event)) {
        services_.mainQueue.post([this, id = changed->actionID, strategy = changed->newStrategy] {
            handleIdentificationStrategyChanged(id, strategy);
        });
    }
}

void MacroRunner::handleIdentificationStrategyChanged(const Uuid& actionID, const std::string& newStrategy) {
    if (macro && services_.changeNodeIdentificationStrategy)
        services_.changeNodeIdentificationStrategy(*macro, newStrategy, actionID);
}

} // namespace quillory
