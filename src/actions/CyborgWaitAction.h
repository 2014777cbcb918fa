#pragma once

#include "core/Json.h"
#include "model/Action.h"
#include "actions/WaitStepBase.h"

#include <expected>
#include <memory>
#include <optional>

namespace quillory {

// A pause that lasts until the user presses the key that ends it.
class CyborgWaitAction final : public WaitStepBase<CyborgWaitAction> {
public:
    CyborgWaitAction(std::uint64_t waitTime, std::optional<AccessibilityApp> app);

    static std::expected<std::shared_ptr<CyborgWaitAction>, json::JsonError> fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::cyborgWait; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;
};

} // namespace quillory
