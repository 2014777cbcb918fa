#include "ui/editor/IncomingMacroDetailWebViewMessage.h"

#include <boost/json/parse.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace quillory {

namespace {

using Body = IncomingMacroDetailWebViewMessage;
using boost::json::object;
using boost::json::value;

// A body key read as its record asks; none is the whole message failing.
struct BodyReader {
    const object& body;

    const value* present(std::string_view key) const {
        auto it = body.find(key);
        return it == body.end() || it->value().is_null() ? nullptr : &it->value();
    }
    std::optional<std::string> string(std::string_view key) const {
        auto* v = present(key);
        if (!v || !v->is_string()) return std::nullopt;
        return std::string(v->get_string());
    }
    // Absent and null both mean "not given"; any other form fails the message.
    std::optional<std::optional<std::string>> optionalString(std::string_view key) const {
        auto* v = present(key);
        if (!v) return std::optional<std::string>();
        if (!v->is_string()) return std::nullopt;
        return std::optional<std::string>(std::string(v->get_string()));
    }
    static std::optional<Uuid> uuidOf(const value& v) {
        if (!v.is_string()) return std::nullopt;
        return Uuid::parse(v.get_string());
    }
    std::optional<Uuid> uuid(std::string_view key) const {
        auto* v = present(key);
        return v ? uuidOf(*v) : std::nullopt;
    }
    std::optional<std::vector<Uuid>> uuids(std::string_view key) const {
        auto* v = present(key);
        if (!v || !v->is_array()) return std::nullopt;
        std::vector<Uuid> ids;
        for (const auto& element : v->get_array()) {
            auto id = uuidOf(element);
            if (!id) return std::nullopt;
            ids.push_back(*id);
        }
        return ids;
    }
    std::optional<Point> point(std::string_view key) const {
        auto* v = present(key);
        if (!v || !v->is_array() || v->get_array().size() != 2) return std::nullopt;
        std::array<double, 2> xy{};
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& n = v->get_array()[i];
            if (n.is_double()) xy[i] = n.get_double();
            else if (n.is_int64()) xy[i] = static_cast<double>(n.get_int64());
            else if (n.is_uint64()) xy[i] = static_cast<double>(n.get_uint64());
            else return std::nullopt;
        }
        return Point{xy[0], xy[1]};
    }
};

template <class M>
std::optional<Body> idOnly(const BodyReader& r) {
    auto id = r.uuid("actionID");
    if (!id) return std::nullopt;
    return Body(M{*id});
}

template <class M>
std::optional<Body> idAndPoint(const BodyReader& r) {
    auto id = r.uuid("actionID");
    auto point = r.point("point");
    if (!id || !point) return std::nullopt;
    return Body(M{*id, *point});
}

template <class M>
std::optional<Body> idsAndPoint(const BodyReader& r) {
    auto ids = r.uuids("actionIDs");
    auto point = r.point("point");
    if (!ids || !point) return std::nullopt;
    return Body(M{std::move(*ids), *point});
}

using Decoder = std::optional<Body> (*)(const value& body, const ActionRegistry& registry);

// For the kinds that carry keys the body must be an object; for the others it need only be present.
template <std::optional<Body> (*read)(const BodyReader&)>
std::optional<Body> withObject(const value& body, const ActionRegistry&) {
    if (!body.is_object()) return std::nullopt;
    return read(BodyReader{body.get_object()});
}

template <class M>
std::optional<Body> empty(const value&, const ActionRegistry&) {
    return Body(M{});
}

std::optional<Body> updateAction(const value& body, const ActionRegistry& registry) {
    if (!body.is_object()) return std::nullopt;
    BodyReader r{body.get_object()};
    auto* stored = r.present("codableAction");
    if (!stored) return std::nullopt;
    auto step = CodableAction::fromJson(*stored, registry);
    auto name = r.optionalString("undoActionName");
    auto group = r.optionalString("undoGroupID");
    if (!step || !name || !group) return std::nullopt;
    return Body(UpdateActionMessage{std::move(*step), std::move(*name), std::move(*group)});
}

std::optional<Body> fetchIcon(const BodyReader& r) {
    auto scope = r.string("scopeType");
    auto identifier = r.string("identifier");
    if (!scope || !identifier) return std::nullopt;
    return Body(FetchAppScopeIconImageMessage{std::move(*scope), std::move(*identifier)});
}

struct Kind {
    std::string_view name;
    Decoder decode;
};

// In the order of the variant's alternatives, so a body's index names its kind.
constexpr std::array<Kind, std::variant_size_v<Body>> kinds{{
    {"appLoaded", &empty<AppLoadedMessage>},
    {"updateAction", &updateAction},
    {"fetchAppScopeIconImage", &withObject<&fetchIcon>},
    {"selectPreviousMacro", &empty<SelectPreviousMacroMessage>},
    {"selectNextMacro", &empty<SelectNextMacroMessage>},
    {"showActionContextMenu", &withObject<&idAndPoint<ShowActionContextMenuMessage>>},
    {"showGroupContextMenu", &withObject<&idsAndPoint<ShowGroupContextMenuMessage>>},
    {"showAppScopePickerContextMenu", &withObject<&idsAndPoint<ShowAppScopePickerContextMenuMessage>>},
    {"showActionSpecificContextMenu", &withObject<&idAndPoint<ShowActionSpecificContextMenuMessage>>},
    {"beginMonitoringKeystrokes", &withObject<&idOnly<BeginMonitoringKeystrokesMessage>>},
    {"convertTypedTextActionToKeystroke", &withObject<&idOnly<ConvertTypedTextActionToKeystrokeMessage>>},
    {"showInsertDateActionPopover", &withObject<&idAndPoint<ShowInsertDateActionPopoverMessage>>},
    {"compileAppleScriptAction", &withObject<&idOnly<CompileAppleScriptActionMessage>>},
}};

} // namespace

std::string_view messageTypeName(const IncomingMacroDetailWebViewMessage& body) {
    return kinds[body.index()].name;
}

bool isIncomingMessageTypeName(std::string_view type) {
    return std::ranges::any_of(kinds, [&](const Kind& kind) { return kind.name == type; });
}

std::optional<TypedIncomingMacroDetailWebViewMessage>
TypedIncomingMacroDetailWebViewMessage::decode(std::string_view text, const ActionRegistry& registry) {
    boost::system::error_code error;
    value parsed = boost::json::parse(text, error);
    if (error) return std::nullopt;
    return decode(parsed, registry);
}

std::optional<TypedIncomingMacroDetailWebViewMessage>
TypedIncomingMacroDetailWebViewMessage::decode(const value& parsed, const ActionRegistry& registry) {
    if (!parsed.is_object()) return std::nullopt;
    const auto& envelope = parsed.get_object();
    auto type = envelope.find("type");
    if (type == envelope.end() || !type->value().is_string()) return std::nullopt;
    TypedIncomingMacroDetailWebViewMessage message{std::string(type->value().get_string()), std::nullopt};
    for (const auto& kind : kinds) {
        if (kind.name != message.type) continue;
        auto body = envelope.find("body");
        if (body == envelope.end()) return std::nullopt;
        message.body = kind.decode(body->value(), registry);
        if (!message.body) return std::nullopt;
        break;
    }
    return message;
}

} // namespace quillory
