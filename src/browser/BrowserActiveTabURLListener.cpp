#include "browser/BrowserActiveTabURLListener.h"

#include "browser/BrowserPageEvents.h"

namespace quillory {

BrowserActiveTabURLListener::BrowserActiveTabURLListener(ExtensionRequestClient& requests,
                                                         BrowserEventListener& events, RunLoop& mainQueue)
    : requests_(requests), events_(events), main_(mainQueue) {}

void BrowserActiveTabURLListener::start() {
    for (auto browser : allExtensionSupportedBrowsers) {
        const auto eventsBefore = table_->eventsStored[browser];
        // A failed request (no extension, no acknowledgement, an error) leaves the entry as it is, silently.
        requests_.requestCurrentTabInfo(browser).response.then(
            main_, [table = table_, browser, eventsBefore](const CurrentTabResponse& answer) {
                if (table->eventsStored[browser] != eventsBefore) return;
                table->browserToActiveTabURLMap[browser] = answer.tabURL;
            });
    }
    events_.addCallback([table = table_, &main = main_](const BrowserEventPtr& event) {
        const auto* changed = eventAs<BrowserActiveTabURLChangedEvent>(event);
        if (!changed) return;
        main.syncFrom([&] {
            table->browserToActiveTabURLMap[changed->browser] = changed->newURL;
            ++table->eventsStored[changed->browser];
        });
    });
}

std::optional<platform::Url> BrowserActiveTabURLListener::activeTabURL(ExtensionSupportedBrowser browser) const {
    const auto it = table_->browserToActiveTabURLMap.find(browser);
    return it == table_->browserToActiveTabURLMap.end() ? std::nullopt : it->second;
}

} // namespace quillory
