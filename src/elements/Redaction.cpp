#include "elements/Redaction.h"

#include "core/Text.h"

namespace quillory {

std::string redactedText(std::string_view secret) {
    return "<redacted:" + std::to_string(text::graphemeCount(secret)) + ">";
}

std::string attributeTextForDebug(std::string_view attribute, std::string_view value) {
    return attribute == valueAttributeName ? redactedText(value) : std::string(value);
}

std::string redactedKeyName(KeyboardKey key) {
    return std::string(isTextKey(key) ? redactedKey : rawValue(key));
}

} // namespace quillory
