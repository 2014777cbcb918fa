#include "actions/NestedActionsFields.h"

namespace quillory {

json::Value encodeNestedActions(const std::optional<ActionList>& actions) {
    if (!actions) return json::Value(nullptr);
    return json::encodeArray(*actions, [](const std::shared_ptr<Action>& step) {
        return json::Value(CodableAction(step).toJson());
    });
}

json::Result<ActionList> decodeNestedActions(const json::Value& value, const ActionRegistry& registry) {
    return json::decodeArray(value, [&](const json::Value& element) -> json::Result<std::shared_ptr<Action>> {
        auto tagged = CodableAction::fromJson(element, registry);
        if (!tagged) return std::unexpected(tagged.error());
        return tagged->action;
    });
}

} // namespace quillory
