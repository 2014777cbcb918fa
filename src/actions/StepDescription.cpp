#include "actions/StepDescription.h"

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

} // namespace quillory
