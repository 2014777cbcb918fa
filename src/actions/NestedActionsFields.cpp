#include "actions/NestedActionsFields.h"

namespace quillory {

NestedActionsFields::StoredIteration NestedActionsFields::readIterationKeys(json::ObjectReader& reader,
                                                                         const ActionRegistry& registry) {
    StoredIteration stored;
    stored.siblingValues = reader.requiredNullable<std::vector<std::string>>("siblingValues");
    stored.nestedActions = reader.requiredNullable(
        "nestedActions", [&](const json::Value& v) { return decodeTaggedActions(v, registry); });
    stored.numPrefixItemsToSkip = reader.required<std::int64_t>("numPrefixItemsToSkip");
    stored.numSuffixItemsToSkip = reader.required<std::int64_t>("numSuffixItemsToSkip");
    return stored;
}

void NestedActionsFields::addIterationKeys(json::ObjectWriter& writer,
                                           const std::optional<std::vector<std::string>>& siblingValues) const {
    writer.addOrNull("siblingValues", siblingValues)
        .addValue("nestedActions",
                  nestedActions_ ? json::Value(encodeTaggedActions(*nestedActions_)) : json::Value(nullptr))
        .add("numPrefixItemsToSkip", numPrefixItemsToSkip_)
        .add("numSuffixItemsToSkip", numSuffixItemsToSkip_);
}

void NestedActionsFields::restoreIteration(StoredIteration&& stored) {
    noteChange();
    nestedActions_ = std::move(stored.nestedActions);
    numPrefixItemsToSkip_ = stored.numPrefixItemsToSkip;
    numSuffixItemsToSkip_ = stored.numSuffixItemsToSkip;
}

} // namespace quillory
