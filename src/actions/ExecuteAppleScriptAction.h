#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "model/Action.h"
#include "model/StepKindBase.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

// AppleScript source that the runner compiles and runs. The step has no application.
class ExecuteAppleScriptAction final : public StepKindBase<ExecuteAppleScriptAction, StepPlace::nowhere> {
public:
    ExecuteAppleScriptAction(std::uint64_t waitTime, std::string scriptText);

    static std::expected<std::shared_ptr<ExecuteAppleScriptAction>, json::JsonError>
    fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::executeAppleScript; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    const std::string& scriptText() const { return scriptText_; }
    void setScriptText(std::string source) {
        noteChange();
        scriptText_ = std::move(source);
    }

private:
    friend StepKindBase;
    Published<std::string> scriptText_;
};

} // namespace quillory
