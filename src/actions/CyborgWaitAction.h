#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "model/Action.h"
#include "model/StepKindBase.h"

#include <expected>
#include <memory>
#include <optional>

namespace quillory {

// A pause that lasts until the user presses the key that ends it.
class CyborgWaitAction final : public StepKindBase<CyborgWaitAction, StepPlace::recordedApp> {
public:
    CyborgWaitAction(std::uint64_t waitTime, std::optional<AccessibilityApp> app);

    static std::expected<std::shared_ptr<CyborgWaitAction>, json::JsonError> fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::cyborgWait; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    // Announced to observers like a published field.
    void setWaitTime(std::uint64_t milliseconds);

private:
    friend StepKindBase;
    std::optional<AccessibilityApp> app_;
};

} // namespace quillory
