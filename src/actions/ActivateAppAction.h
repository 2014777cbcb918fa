#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "elements/AccessibilityWindow.h"
#include "model/Action.h"
#include "model/StepKindBase.h"

#include <expected>
#include <memory>
#include <optional>

namespace quillory {

// Brings an application, and the recorded window when there is one, to the front.
class ActivateAppAction final : public StepKindBase<ActivateAppAction, StepPlace::recordedApp> {
public:
    // Recording always passes an application; a read or copied step may have none.
    ActivateAppAction(std::optional<AccessibilityApp> app, std::optional<AccessibilityWindow> window,
                      std::uint64_t waitTime);

    static std::expected<std::shared_ptr<ActivateAppAction>, json::JsonError>
    fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::activateApp; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    void setApp(std::optional<AccessibilityApp> application) {

        noteChange();

        app_ = std::move(application);

    }
    const std::optional<AccessibilityWindow>& window() const { return window_; }
    void setWindow(std::optional<AccessibilityWindow> window) {
        noteChange();
        window_ = std::move(window);
    }

private:
    friend StepKindBase;
    Published<std::optional<AccessibilityApp>> app_;
    Published<std::optional<AccessibilityWindow>> window_;
};

} // namespace quillory
