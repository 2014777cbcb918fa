#pragma once

#include "browser/BrowserResponses.h"
#include "core/Json.h"
#include "core/Promise.h"
#include "elements/BrowserElementHandle.h"
#include "model/ExtensionSupportedBrowser.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace quillory {

class BrowserClickAction;
class NewTabNavigationAction;

// A request on its way: its answer, and the operation that drops both of its listeners. Cancelling leaves the
// answer pending for good.
template <class T>
struct BrowserRequest {
    Promise<T> response;
    std::function<void()> cancel;
};

// The requests and notifications sent to the browser extensions. Requests are rejected with a
// `BrowserRequestError`. Main queue only.
class ExtensionRequestClient {
public:
    virtual ~ExtensionRequestClient() = default;
    // "new macro starting" to both extensions; nothing waits for an answer.
    virtual void broadcastNewMacroStarting() = 0;
    // The abort notification to both extensions; nothing waits for an answer.
    virtual void broadcastAbort() = 0;
    // "concurrentDownloadsStatus" to one extension; nothing waits for an answer.
    virtual void sendConcurrentDownloadsStatus(ExtensionSupportedBrowser browser) = 0;

    // The browser's active tab.
    virtual BrowserRequest<CurrentTabResponse> requestCurrentTabInfo(ExtensionSupportedBrowser browser) = 0;
    virtual BrowserRequest<ElementBoundsResponse> requestFocusedSelectBounds(ExtensionSupportedBrowser browser) = 0;
    virtual BrowserRequest<NewTabNavigationResponse> requestNewTabNavigation(ExtensionSupportedBrowser browser,
                                                                             const NewTabNavigationAction& step) = 0;
    virtual BrowserRequest<std::vector<BrowserElementHandlePtr>>
    requestSiblingHandles(ExtensionSupportedBrowser browser, const BrowserClickAction& step,
                          std::optional<std::int64_t> nodeIndexHint) = 0;
    // Asks the extension to click the step's element, or `handle` in its place when given.
    virtual BrowserRequest<ClickPointResponse> requestClick(ExtensionSupportedBrowser browser,
                                                            const BrowserClickAction& step,
                                                            BrowserElementHandlePtr handle,
                                                            std::optional<std::int64_t> nodeIndexHint) = 0;
};

// The request object of a web page click, as the extension reads it (sibling handles use the same form).
json::Object browserActionRequest(const BrowserClickAction& step, const BrowserElementHandlePtr& handle,
                                  std::optional<std::int64_t> nodeIndexHint, std::string_view actionType,
                                  std::int64_t requestID);

} // namespace quillory
