#pragma once

#include "core/Json.h"
#include "model/Action.h"
#include "actions/WaitStepBase.h"

#include <expected>
#include <memory>
#include <optional>

namespace quillory {

// A fixed pause; its wait time is the pause itself.
class ManualWaitAction final : public WaitStepBase<ManualWaitAction> {
public:
    ManualWaitAction(std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                     std::optional<AccessibilityApp> previouslySelectedApp);

    static std::expected<std::shared_ptr<ManualWaitAction>, json::JsonError> fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::manualWait; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;
};

} // namespace quillory
