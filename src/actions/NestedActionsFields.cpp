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

NestedActionsFields::StoredIteration NestedActionsFields::readIterationKeys(json::ObjectReader& reader,
                                                                         const ActionRegistry& registry) {
    StoredIteration stored;
    stored.siblingValues = reader.requiredNullable<std::vector<std::string>>("siblingValues");
    stored.nestedActions = reader.requiredNullable(
        "nestedActions", [&](const json::Value& v) { return decodeNestedActions(v, registry); });
    stored.numPrefixItemsToSkip = reader.required<std::int64_t>("numPrefixItemsToSkip");
    stored.numSuffixItemsToSkip = reader.required<std::int64_t>("numSuffixItemsToSkip");
    return stored;
}

void NestedActionsFields::addIterationKeys(json::ObjectWriter& writer,
                                           const std::optional<std::vector<std::string>>& siblingValues) const {
    writer.addOrNull("siblingValues", siblingValues)
        .addValue("nestedActions", encodeNestedActions(nestedActions_))
        .add("numPrefixItemsToSkip", numPrefixItemsToSkip_)
        .add("numSuffixItemsToSkip", numSuffixItemsToSkip_);
}

void NestedActionsFields::restoreIteration(StoredIteration&& stored) {
    nestedActions_ = std::move(stored.nestedActions);
    numPrefixItemsToSkip_ = stored.numPrefixItemsToSkip;
    numSuffixItemsToSkip_ = stored.numSuffixItemsToSkip;
}

} // namespace quillory
