#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "model/Action.h"
#include "model/StepKindBase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// How an element the runner waited on came to rest: it stood still already (or its frame could not be read), or
// it moved and then settled. Never stored.
enum class SettledAnimationStatus : std::uint8_t { noAnimation, animationSettled };

// A choice in an application's context or pop-up menu, by its path of titles.
class MenuItemClickAction final : public StepKindBase<MenuItemClickAction, StepPlace::recordedApp>, public ClickAction {
public:
    // `app` may be absent only for a step read or copied from a record that had none.
    MenuItemClickAction(std::vector<std::string> menuItemPath, std::uint32_t buttonNumber,
                        std::int64_t clickNumberState, ModifierSet activeModifiers, std::uint64_t waitTime,
                        std::optional<AccessibilityApp> app);

    static json::Result<std::shared_ptr<MenuItemClickAction>> fromJson(const json::Object& object);

    ActionType actionType() const override { return ActionType::menuItemClick; }
    std::string description() const override;
    json::Object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    ModifierSet activeModifiers() const override { return activeModifiers_; }
    ModifierSet heldModifiers() const override { return heldModifiers_; }
    void setHeldModifiers(ModifierSet modifiers) override {
        noteChange();
        heldModifiers_ = std::move(modifiers);
    }
    std::int64_t clickNumberState() const override { return clickNumberState_; }
    std::uint32_t buttonNumber() const override { return buttonNumber_; }

    const std::vector<std::string>& menuItemPath() const { return menuItemPath_; }

private:
    friend StepKindBase;
    std::optional<AccessibilityApp> app_;
    ModifierSet activeModifiers_;
    ModifierSet heldModifiers_;
    std::int64_t clickNumberState_;
    std::uint32_t buttonNumber_;
    std::vector<std::string> menuItemPath_;
};

} // namespace quillory
