#pragma once

#include "browser/BrowserEvent.h"
#include "browser/BrowserResponses.h"
#include "core/Clock.h"
#include "model/ExtensionSupportedBrowser.h"

#include <functional>
#include <string_view>
#include <variant>

namespace quillory {

// An event an extension reports: its type and the record its "browserEvent" became.
struct BrowserEventMessage {
    BrowserEventType eventType = BrowserEventType::click;
    BrowserEventPtr browserEvent;
};

// Everything the browser side posts, in the order the endpoint tries the kinds.
using BrowserMessage =
    std::variant<BrowserEventMessage, AckResponse, ElementBoundsResponse, ClickPointResponse, NewTabNavigationResponse,
                 CurrentTabResponse, SiblingHandleResponse, PingResponse, VersionInfoResponse, BrowserRequestError>;

// The record the event type selects, read from the event's object. The clock is read once, before any key.
json::Result<BrowserEventPtr> decodeBrowserEvent(BrowserEventType type, const json::Value& event, const Clock& clock);

// An event message; `browserNamed` hears of a top-level "browserName" that names a supported browser, once the
// event type is known and before the event itself is read, so even a message whose event then fails tells it.
json::Result<BrowserEventMessage> decodeBrowserEventMessage(
    const json::Value& body, const Clock& clock,
    const std::function<void(ExtensionSupportedBrowser)>& browserNamed = {});

// The first kind the body decodes as; the error is the event message's when no kind fits.
json::Result<BrowserMessage> decodeBrowserMessage(std::string_view body, const Clock& clock,
                                                  const std::function<void(ExtensionSupportedBrowser)>& browserNamed = {});

} // namespace quillory
