#pragma once

#include "model/KeyboardKey.h"

#include <string>
#include <string_view>

namespace quillory {

// Debug texts never carry what the user typed or a form's value: such a text is shown as
// "<redacted:N>", N being its length in characters, and a typed key's character as "<redacted>".
std::string redactedText(std::string_view secret);
inline constexpr std::string_view redactedKey = "<redacted>";

// The key's name for debug texts; a key that types a character is hidden.
std::string redactedKeyName(KeyboardKey key);

// The attribute whose text is a form value.
inline constexpr std::string_view valueAttributeName = "AXValue";

// An attribute's text as debug texts show it: redacted for "AXValue", else unchanged.
std::string attributeTextForDebug(std::string_view attribute, std::string_view value);

} // namespace quillory
