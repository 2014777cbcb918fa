#pragma once

#include "actions/FixtureCounter.h"
#include "model/StepFactory.h"

#include <memory>

namespace quillory {

// The model's edits building and reading the concrete step kinds.
class ActionStepFactory final : public StepFactory {
public:
    // Browser typed-text steps it builds count their fixture numbers with `fixtures`.
    explicit ActionStepFactory(std::shared_ptr<FixtureCounter> fixtures = nullptr) : fixtures_(std::move(fixtures)) {}

    std::shared_ptr<Action> newAction(NewActionType type, std::uint64_t waitTime,
                                      std::optional<AccessibilityApp> app) const override;
    std::shared_ptr<Action> pressSpace(const Action& typedText) const override;
    std::shared_ptr<Action> pasteText(const Action& typedText) const override;
    std::shared_ptr<Action> pointClick(const Action& browserClick,
                                       std::optional<ExtensionSupportedBrowser> browser) const override;
    std::shared_ptr<Action> systemAction(const Action& browserStep, ExtensionSupportedBrowser browser) const override;
    std::shared_ptr<Action> retargeted(const Action& step, std::optional<AccessibilityApp> app) const override;
    std::shared_ptr<Action> typedTextLike(const Action& source, std::string text,
                                          std::uint64_t waitTime) const override;
    std::shared_ptr<Action> insertDate(DateFormat format, std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                                       std::optional<AccessibilityApp> previouslySelectedApp) const override;
    std::optional<std::any> clickTargetStrategy(const Action& systemClick) const override;
    void setClickTargetStrategy(Action& systemClick, const std::any& strategy) const override;
    std::optional<std::string> clickTargetStrategyName(const Action& systemClick) const override;
    void makeWindowRelative(Action& systemClick) const override;
    bool setNodeIdentificationStrategy(Action& browserClick, std::string_view typeString) const override;
    std::optional<std::string> newTabNavigationHost(const Action& step) const override;

private:
    std::shared_ptr<FixtureCounter> fixtures_;
};

} // namespace quillory
