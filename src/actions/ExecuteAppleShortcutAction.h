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

// An Apple Shortcut that the runner runs by name. The step has no application.
class ExecuteAppleShortcutAction final : public StepKindBase<ExecuteAppleShortcutAction, StepPlace::nowhere> {
public:
    ExecuteAppleShortcutAction(std::uint64_t waitTime, std::optional<std::string> shortcutName);

    static std::expected<std::shared_ptr<ExecuteAppleShortcutAction>, json::JsonError>
    fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::executeAppleShortcut; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    // None until the user picks one.
    const std::optional<std::string>& shortcutName() const { return shortcutName_; }
    void setShortcutName(std::optional<std::string> name) {
        noteChange();
        shortcutName_ = std::move(name);
    }

private:
    friend StepKindBase;
    Published<std::optional<std::string>> shortcutName_;
};

} // namespace quillory
