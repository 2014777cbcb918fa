#pragma once

#include "core/Geometry.h"
#include "core/Uuid.h"
#include "model/CodableAction.h"

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillory {

// What the editor page asks of the program, one record per kind. Each decodes from the value under "body".

struct AppLoadedMessage {};

struct UpdateActionMessage {
    CodableAction codableAction;
    std::optional<std::string> undoActionName;
    std::optional<std::string> undoGroupID;
};

struct FetchAppScopeIconImageMessage {
    std::string scopeType;
    std::string identifier;
};

struct SelectPreviousMacroMessage {};
struct SelectNextMacroMessage {};

struct ShowActionContextMenuMessage {
    Uuid actionID;
    Point point;
};

struct ShowGroupContextMenuMessage {
    std::vector<Uuid> actionIDs;
    Point point;
};

struct ShowAppScopePickerContextMenuMessage {
    std::vector<Uuid> actionIDs;
    Point point;
};

struct ShowActionSpecificContextMenuMessage {
    Uuid actionID;
    Point point;
};

struct BeginMonitoringKeystrokesMessage {
    Uuid actionID;
};

struct ConvertTypedTextActionToKeystrokeMessage {
    Uuid actionID;
};

struct ShowInsertDateActionPopoverMessage {
    Uuid actionID;
    Point point;
};

struct CompileAppleScriptActionMessage {
    Uuid actionID;
};

// The closed set of bodies; the envelope's "type" picks one.
using IncomingMacroDetailWebViewMessage =
    std::variant<AppLoadedMessage, UpdateActionMessage, FetchAppScopeIconImageMessage, SelectPreviousMacroMessage,
                 SelectNextMacroMessage, ShowActionContextMenuMessage, ShowGroupContextMenuMessage,
                 ShowAppScopePickerContextMenuMessage, ShowActionSpecificContextMenuMessage,
                 BeginMonitoringKeystrokesMessage, ConvertTypedTextActionToKeystrokeMessage,
                 ShowInsertDateActionPopoverMessage, CompileAppleScriptActionMessage>;

// The kind name a body is sent under ("updateAction").
std::string_view messageTypeName(const IncomingMacroDetailWebViewMessage& body);
// Whether `type` is one of the kind names.
bool isIncomingMessageTypeName(std::string_view type);

// {"type": <kind name>, "body": {...}}. A type that names none of the kinds decodes with no body.
struct TypedIncomingMacroDetailWebViewMessage {
    std::string type;
    std::optional<IncomingMacroDetailWebViewMessage> body;

    // None when the text does not decode: not a JSON object, no string "type", or a known type whose "body" is
    // missing or ill-formed (a required key missing or null, a bad UUID, a point that is not two numbers, a step
    // that does not read). Keys a record does not know are ignored; names are matched case and all.
    static std::optional<TypedIncomingMacroDetailWebViewMessage> decode(std::string_view text,
                                                                        const ActionRegistry& registry);
    // The same for text already parsed.
    static std::optional<TypedIncomingMacroDetailWebViewMessage> decode(const boost::json::value& parsed,
                                                                        const ActionRegistry& registry);
};

} // namespace quillory
