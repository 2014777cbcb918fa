#pragma once

#include "model/ExtensionSupportedBrowser.h"
#include "platform/Types.h"

#include <optional>

namespace quillory {

// The latest active-tab address each browser's extension reported. The browser bridge keeps the table and
// implements this; the hotkey recognizer only reads it.
class ActiveTabURLTable {
public:
    virtual ~ActiveTabURLTable() = default;
    // None when the browser has no entry, or an entry without an address.
    virtual std::optional<platform::Url> activeTabURL(ExtensionSupportedBrowser browser) const = 0;
};

} // namespace quillory
