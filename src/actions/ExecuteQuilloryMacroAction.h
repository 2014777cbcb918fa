#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "model/Action.h"
#include "model/StepKindBase.h"

#include <expected>
#include <memory>
#include <optional>

namespace quillory {

// Runs another stored macro, named by its id, inside the current run. The step has no application.
class ExecuteQuilloryMacroAction final : public StepKindBase<ExecuteQuilloryMacroAction, StepPlace::nowhere> {
public:
    ExecuteQuilloryMacroAction(std::uint64_t waitTime, std::optional<Uuid> macroID);

    static std::expected<std::shared_ptr<ExecuteQuilloryMacroAction>, json::JsonError>
    fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::executeQuilloryMacro; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    // May name a macro that no longer exists.
    const std::optional<Uuid>& macroID() const { return macroID_; }
    void setMacroID(std::optional<Uuid> id) {
        noteChange();
        macroID_ = std::move(id);
    }

private:
    friend StepKindBase;
    Published<std::optional<Uuid>> macroID_;
};

} // namespace quillory
