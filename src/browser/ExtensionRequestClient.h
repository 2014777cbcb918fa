#pragma once

#include "browser/BrowserRequestError.h"
#include "core/Promise.h"
#include "elements/BrowserElementHandle.h"
#include "model/ExtensionSupportedBrowser.h"

#include <boost/url/url.hpp>

#include <cstdint>
#include <functional>
#include <optional>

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

    // The action request of type "click" for the step, with `handle` in place of the step's own when given; the
    // waiter is registered before the request goes out. Rejected with a `BrowserRequestError`.
    virtual BrowserRequest<ClickPointResponse> requestClickPoint(ExtensionSupportedBrowser browser,
                                                                 const BrowserClickAction& step,
                                                                 BrowserElementHandlePtr handle,
                                                                 std::optional<std::int64_t> nodeIndexHint) = 0;
    // The action request of type "getSiblingHandles": the items of the step's list, in click order.
    virtual BrowserRequest<std::vector<BrowserElementHandlePtr>> requestSiblingHandles(
        ExtensionSupportedBrowser browser, const BrowserClickAction& step, std::optional<std::int64_t> nodeIndexHint) = 0;
    // The action request of type "focusedSelectBounds": the page's focused select element, in the viewport.
    virtual BrowserRequest<ElementBoundsResponse> requestFocusedSelectBounds(ExtensionSupportedBrowser browser) = 0;
    // The action request of type "newTabNavigation" with the step's address.
    virtual BrowserRequest<NewTabNavigationResponse> requestNewTabNavigation(ExtensionSupportedBrowser browser,
                                                                             const NewTabNavigationAction& step) = 0;
};

} // namespace quillory
