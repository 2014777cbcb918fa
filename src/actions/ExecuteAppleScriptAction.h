#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "model/Action.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

// AppleScript source that the runner compiles and runs. The step has no application.
class ExecuteAppleScriptAction final : public ActionBase, public ObservableObject {
public:
    ExecuteAppleScriptAction(std::uint64_t waitTime, std::string scriptText);

    static std::expected<std::shared_ptr<ExecuteAppleScriptAction>, json::JsonError>
    fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::executeAppleScript; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::optional<AccessibilityApp> app() const override { return std::nullopt; }
    AppScope scope() const override { return AppScope::global(); }
    std::shared_ptr<Action> copy() const override;
    ObservableObject* observable() override { return this; }

    const std::string& scriptText() const { return scriptText_; }
    void setScriptText(std::string source) {
        noteChange();
        scriptText_ = std::move(source);
    }

private:
    Published<std::string> scriptText_;
};

} // namespace quillory
