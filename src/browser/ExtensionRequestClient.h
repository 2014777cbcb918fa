#pragma once

#include "browser/BrowserRequestError.h"
#include "core/Promise.h"
#include "model/ExtensionSupportedBrowser.h"

#include <boost/url/url.hpp>

#include <cstdint>
#include <functional>
#include <optional>

namespace quillory {

struct CurrentTabResponse {
    std::int64_t requestID = 0;
    std::int64_t tabID = 0;
    std::optional<boost::urls::url> tabURL;
};

// A request on its way: its answer, and the operation that drops both of its listeners. Cancelling leaves the
// answer pending for good.
template <class T>
struct BrowserRequest {
    Promise<T> response;
    std::function<void()> cancel;
};

// The requests and notifications the macro runner sends to the browser extensions. Main queue only.
class ExtensionRequestClient {
public:
    virtual ~ExtensionRequestClient() = default;
    // "new macro starting" to both extensions; nothing waits for an answer.
    virtual void broadcastNewMacroStarting() = 0;
    // The abort notification to both extensions; nothing waits for an answer.
    virtual void broadcastAbort() = 0;
    // The browser's active tab. Rejected with a `BrowserRequestError`.
    virtual BrowserRequest<CurrentTabResponse> requestCurrentTabInfo(ExtensionSupportedBrowser browser) = 0;
};

} // namespace quillory
