#pragma once

#include "core/Json.h"
#include "model/Action.h"
#include "model/CodableAction.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

using ActionList = std::vector<std::shared_ptr<Action>>;

// The nested steps and skip counts both list clicks carry. Only decoding and the runner's editors fill them: a
// step built from values, or copied, starts without nested steps and with both counts 0.
class NestedActionsFields : public virtual NestedActionsHolder {
public:
    std::optional<ActionList> nestedActions() const override { return nestedActions_; }
    const ActionList* nestedSteps() const override { return nestedActions_ ? &*nestedActions_ : nullptr; }
    void setNestedActions(std::optional<ActionList> actions) override {
        noteChange();
        nestedActions_ = std::move(actions);
    }
    std::int64_t numPrefixItemsToSkip() const override { return numPrefixItemsToSkip_; }
    void setNumPrefixItemsToSkip(std::int64_t count) override {
        noteChange();
        numPrefixItemsToSkip_ = count;
    }
    std::int64_t numSuffixItemsToSkip() const override { return numSuffixItemsToSkip_; }
    void setNumSuffixItemsToSkip(std::int64_t count) override {
        noteChange();
        numSuffixItemsToSkip_ = count;
    }

protected:
    // The last four keys of both list clicks' stored forms: "siblingValues", "nestedActions" (each null for none)
    // and the two skip counts.
    struct StoredIteration {
        std::optional<std::vector<std::string>> siblingValues;
        std::optional<ActionList> nestedActions;
        std::int64_t numPrefixItemsToSkip = 0;
        std::int64_t numSuffixItemsToSkip = 0;
    };
    static StoredIteration readIterationKeys(json::ObjectReader& reader, const ActionRegistry& registry);
    void addIterationKeys(json::ObjectWriter& writer,
                          const std::optional<std::vector<std::string>>& siblingValues) const;
    // Takes the nested steps and skip counts that reading gave.
    void restoreIteration(StoredIteration&& stored);

    std::optional<ActionList> nestedActions_;
    std::int64_t numPrefixItemsToSkip_ = 0;
    std::int64_t numSuffixItemsToSkip_ = 0;
};

} // namespace quillory
