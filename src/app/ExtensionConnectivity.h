#pragma once

#include "core/Promise.h"
#include "core/Queue.h"
#include "model/ExtensionSupportedBrowser.h"
#include "platform/AppHost.h"

#include <functional>
#include <memory>

namespace quillory {

class BrowserEventListener;

// Whether each browser's extension has been heard from: a ping it answered, or any event it sent. A flag only ever
// turns on. The first event of a browser not heard from yet brings the program to the front, so a user who has
// just installed an extension comes back to the window that asked for it. Main queue only; hold it by shared_ptr,
// since the event callback keeps it for the life of the process.
class ExtensionConnectivity : public std::enable_shared_from_this<ExtensionConnectivity> {
public:
    using Ping = std::function<Promise<void>(ExtensionSupportedBrowser)>;

    ExtensionConnectivity(Queue& mainQueue, platform::AppHost& appHost);

    bool isConnected(ExtensionSupportedBrowser browser) const;
    bool anyConnected() const { return chrome_ || firefox_; }
    // Pings Chrome, then Firefox; a rejection leaves the flag as it is.
    void ping(const Ping& requestPing);
    // Follows every browser event from now on; the registration is never removed.
    void follow(BrowserEventListener& events);
    // Asked for after every change of a flag; the window that shows them clears it when it goes.
    std::function<void()> changed;

private:
    void heardFrom(ExtensionSupportedBrowser browser, bool activates);

    Queue& mainQueue_;
    platform::AppHost& appHost_;
    bool chrome_ = false, firefox_ = false;
};

} // namespace quillory
