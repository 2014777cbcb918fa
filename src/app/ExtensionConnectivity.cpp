#include "app/ExtensionConnectivity.h"

#include "browser/BrowserEvent.h"
#include "browser/BrowserEventListener.h"
#include "core/UniqueID.h"

namespace quillory {

ExtensionConnectivity::ExtensionConnectivity(Queue& mainQueue, platform::AppHost& appHost)
    : mainQueue_(mainQueue), appHost_(appHost) {}

bool ExtensionConnectivity::isConnected(ExtensionSupportedBrowser browser) const {
    return browser == ExtensionSupportedBrowser::chrome ? chrome_ : firefox_;
}

void ExtensionConnectivity::ping(const Ping& requestPing) {
    if (!requestPing) return;
    for (const auto browser : {ExtensionSupportedBrowser::chrome, ExtensionSupportedBrowser::firefox}) {
        requestPing(browser)
            .then(mainQueue_, [self = shared_from_this(), browser] { self->heardFrom(browser, false); })
            .recover(mainQueue_, [](const Failure&) {});
    }
}

void ExtensionConnectivity::follow(BrowserEventListener& events) {
    (void)nextUniqueID();
    // Events arrive on the endpoint's queue; the flags live on the main one.
    events.addCallback([self = shared_from_this()](const BrowserEventPtr& event) {
        if (!event) return;
        self->mainQueue_.post([self, name = event->browserName] {
            if (name == "chrome") self->heardFrom(ExtensionSupportedBrowser::chrome, true);
            if (name == "firefox") self->heardFrom(ExtensionSupportedBrowser::firefox, true);
        });
    });
}

void ExtensionConnectivity::heardFrom(ExtensionSupportedBrowser browser, bool activates) {
    auto& flag = browser == ExtensionSupportedBrowser::chrome ? chrome_ : firefox_;
    if (!flag && activates) appHost_.activateSelf(true);
    flag = true;
    if (changed) changed();
}

} // namespace quillory
