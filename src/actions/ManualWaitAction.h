#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "model/Action.h"

#include <expected>
#include <memory>
#include <optional>

namespace quillory {

// A fixed pause; its wait time is the pause itself.
class ManualWaitAction final : public ActionBase, public ObservableObject {
public:
    ManualWaitAction(std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                     std::optional<AccessibilityApp> previouslySelectedApp);

    static std::expected<std::shared_ptr<ManualWaitAction>, json::JsonError> fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::manualWait; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::optional<AccessibilityApp> app() const override { return app_; }
    AppScope scope() const override { return appRuleScope(app_); }
    std::shared_ptr<Action> copy() const override;
    ObservableObject* observable() override { return this; }

    // Announced to observers like a published field.
    void setWaitTime(std::uint64_t milliseconds);

private:
    std::optional<AccessibilityApp> app_;
};

} // namespace quillory
