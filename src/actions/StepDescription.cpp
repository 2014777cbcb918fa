#include "actions/StepDescription.h"

#include "model/ExtensionSupportedBrowser.h"

#include <fmt/format.h>

namespace quillory {

std::string optionalDescription(const std::optional<std::string>& valueText) {
    return valueText ? "Optional(" + *valueText + ")" : std::string("nil");
}

std::string optionalDescription(const std::optional<AccessibilityApp>& app) {
    if (!app) return "nil";
    return optionalDescription(fmt::format("AccessibilityApp(localizedName: \"{}\", bundleIdentifier: \"{}\")",
                                           app->localizedName, app->bundleIdentifier));
}

std::string joinedKeyStrings(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& piece : pieces) out += piece;
    return out;
}

const AccessibilityApp& chromeApplication() {
    static const AccessibilityApp app = applicationOf(ExtensionSupportedBrowser::chrome);
    return app;
}

AppScope websiteOrAppScope(const std::optional<boost::urls::url>& url, const AccessibilityApp& fallback) {
    if (url)
        if (auto domain = websiteDomainOf(*url)) return AppScope::website(std::move(*domain));
    return AppScope::app(fallback);
}

} // namespace quillory
