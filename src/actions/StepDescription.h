#pragma once

#include "elements/Redaction.h"
#include "model/AccessibilityApp.h"
#include "model/KeyboardKey.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// Whether the key types a character (letters, digits, punctuation, the keypad's digits and operators, the
// space bar); every other key is a named key.
bool isTextKey(KeyboardKey key);

// The key's name for log texts; a key that types a character is hidden.
std::string redactedKeyName(KeyboardKey key);

// An optional value as logs print it: "nil", or "Optional(" + the value + ")".
std::string optionalDescription(const std::optional<std::string>& valueText);
std::string optionalDescription(const std::optional<AccessibilityApp>& app);

} // namespace quillory
