#pragma once

#include "browser/BrowserEventListener.h"
#include "browser/ExtensionRequestClient.h"
#include "core/Queue.h"
#include "input/ActiveTabURLTable.h"

#include <map>
#include <memory>
#include <optional>

namespace quillory {

// The active tab address of each browser, asked for once at start and then kept from the extensions'
// active-tab events, so that website-scoped hotkeys can be decided without asking a browser. Main queue only.
class BrowserActiveTabURLListener final : public ActiveTabURLTable {
public:
    BrowserActiveTabURLListener(ExtensionRequestClient& requests, BrowserEventListener& events, RunLoop& mainQueue);

    // Asks both browsers for their active tab and adds one more event callback, which is never removed.
    void start();

    std::optional<platform::Url> activeTabURL(ExtensionSupportedBrowser browser) const override;

    // A browser is absent until its first answer or event; an entry may hold no address.
    const std::map<ExtensionSupportedBrowser, std::optional<platform::Url>>& browserToActiveTabURLMap() const {
        return table_->browserToActiveTabURLMap;
    }

private:
    struct Table {
        std::map<ExtensionSupportedBrowser, std::optional<platform::Url>> browserToActiveTabURLMap;
        // Counts the events stored per browser, so that a start-up answer never replaces a newer event.
        std::map<ExtensionSupportedBrowser, std::uint64_t> eventsStored;
    };

    ExtensionRequestClient& requests_;
    BrowserEventListener& events_;
    RunLoop& main_;
    std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

} // namespace quillory
