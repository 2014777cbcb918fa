#pragma once

#include "elements/Redaction.h"
#include "model/AccessibilityApp.h"
#include "model/KeyboardKey.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// An optional value as logs print it: "nil", or "Optional(" + the value + ")".
std::string optionalDescription(const std::optional<std::string>& valueText);
std::string optionalDescription(const std::optional<AccessibilityApp>& app);

} // namespace quillory
