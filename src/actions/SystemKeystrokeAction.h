#pragma once

#include "actions/KeystrokeFields.h"
#include "core/Json.h"
#include "core/Published.h"
#include "elements/BrowserElementHandle.h"
#include "model/Action.h"
#include "model/StepKindBase.h"

#include <boost/url/url.hpp>

#include <expected>
#include <memory>
#include <optional>

namespace quillory {

// One key press, with modifiers, posted to whatever application is frontmost.
class SystemKeystrokeAction final : public StepKindBase<SystemKeystrokeAction, StepPlace::recordedApp>,
                                    public ModifiableAction,
                                    public KeystrokeFields {
public:
    SystemKeystrokeAction(KeyboardKey key, ModifierSet activeModifiers, ModifierSet heldModifiers,
                          std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                          std::optional<AccessibilityApp> previouslySelectedApp);

    static std::expected<std::shared_ptr<SystemKeystrokeAction>, json::JsonError>
    fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::systemKeystroke; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    // The keystroke's own, which is also the modifiable step's.
    ModifierSet activeModifiers() const override { return KeystrokeFields::activeModifiers(); }
    ModifierSet heldModifiers() const override { return heldModifiers_; }
    void setHeldModifiers(ModifierSet modifiers) override {
        noteChange();
        heldModifiers_ = std::move(modifiers);
    }

private:
    friend StepKindBase;
    Published<ModifierSet> heldModifiers_;
    std::optional<AccessibilityApp> app_;
};

} // namespace quillory
