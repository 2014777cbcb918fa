#pragma once

#include "core/Json.h"
#include "core/Uuid.h"
#include "model/KeyboardKey.h"
#include "model/Modifier.h"
#include "platform/AppleScriptRunner.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The JSON text of one message to the editor page: compact, keys in the record's order, and U+2028 and U+2029
// written as escapes, so the text stays one JavaScript expression whatever a step's text holds.
std::string messageText(const json::Object& message);

// "window.onMessageFromApp(" + text + ")": the page's function receives the message as an object.
std::string onMessageFromAppCall(std::string_view messageText);

struct EnterActionEditModeMessage {
    static constexpr std::string_view type = "enterActionEditMode";
    Uuid actionID;
    json::Object toJson() const;
};

struct ReportAppleScriptCompilationResults {
    static constexpr std::string_view type = "reportAppleScriptCompilationResults";
    Uuid actionID;
    std::optional<std::string> richTextHTML;
    std::optional<std::string> errorMessage;
    std::optional<platform::TextRange> errorRange;
    json::Object toJson() const;
};

struct KeystrokeMonitoringStoppedMessage {
    static constexpr std::string_view type = "keystrokeMonitoringStopped";
    Uuid actionID;
    json::Object toJson() const;
};

struct ReportUpdatedKeystrokeMessage {
    static constexpr std::string_view type = "reportUpdatedKeystrokeMessage";
    std::optional<KeyboardKey> keyString;
    ModifierSet modifiers;
    json::Object toJson() const;
};

struct CacheAppScopeIconImageMessage {
    static constexpr std::string_view type = "cacheAppScopeIconImage";
    std::string scopeType;
    std::string identifier;
    std::string imageURLString;
    json::Object toJson() const;
};

// An HTML document showing `text` as one run, every & < > " ' written as an entity.
std::string htmlDocument(std::string_view text);

} // namespace quillory
