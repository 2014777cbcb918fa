#include "model/ExtensionSupportedBrowser.h"

#include "model/EnumNames.h"

namespace quillory {
namespace {
constexpr std::array<std::string_view, 2> browserNames{"chrome", "firefox"};
} // namespace

std::string_view rawValue(ExtensionSupportedBrowser browser) { return enumName(browserNames, browser); }
std::optional<ExtensionSupportedBrowser> extensionSupportedBrowserFromRawValue(std::string_view raw) {
    return enumFromName<ExtensionSupportedBrowser>(browserNames, raw);
}

AccessibilityApp applicationOf(ExtensionSupportedBrowser browser) {
    if (browser == ExtensionSupportedBrowser::firefox) return AccessibilityApp{"Firefox", "org.mozilla.firefox"};
    return AccessibilityApp{"Chrome", "com.google.Chrome"};
}

} // namespace quillory
