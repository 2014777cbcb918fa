#pragma once

#include "elements/Redaction.h"
#include "model/AccessibilityApp.h"
#include "model/AppScope.h"
#include "model/KeyboardKey.h"
#include "model/Localized.h"
#include "model/Modifier.h"

#include <boost/url/url.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// An optional value as logs print it: "nil", or "Optional(" + the value + ")".
std::string optionalDescription(const std::optional<std::string>& valueText);
std::string optionalDescription(const std::optional<AccessibilityApp>& app);

// "Press " + the modifiers' Linux words and "+" + the key's name, written by `nameCase` ("Press Ctrl+Super+C").
template <class NameCase> std::string pressTitle(KeyboardKey key, const ModifierSet& modifiers, NameCase nameCase) {
    std::string title = localized("Press ");
    if (const std::string words = displayWords(key, modifiers); !words.empty()) title += words + "+";
    title += nameCase(displayName(key, false));
    return title;
}

// The pieces a text step typed, joined without separator.
std::string joinedKeyStrings(const std::vector<std::string>& pieces);

// The browser whose application a page step stands in when it recorded none.
const AccessibilityApp& chromeApplication();
// The website of the address's host, or the application scope of `fallback`.
AppScope websiteOrAppScope(const std::optional<boost::urls::url>& url, const AccessibilityApp& fallback);

} // namespace quillory
