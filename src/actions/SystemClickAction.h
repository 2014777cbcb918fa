#pragma once

#include "actions/NestedActionsFields.h"
#include "core/Geometry.h"
#include "core/Json.h"
#include "core/Published.h"
#include "elements/AccessibilityWindow.h"
#include "elements/AttributeIdentifier.h"
#include "elements/ClickTargetStrategy.h"
#include "elements/ElementClickTarget.h"
#include "elements/NeighboringElement.h"
#include "model/Action.h"
#include "model/StepKindBase.h"
#include "model/CodableAction.h"
#include "model/Corner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class Macro;
class MacroSaver;
class UndoManager;

// What an undoable change of a click's target needs of the program around the step: the shared undo history,
// the store's saving and the store's selected macro, which an undo or redo tells so that the editor redraws.
struct ClickTargetEditContext {
    UndoManager& undoManager;
    MacroSaver& saver;
    std::function<std::shared_ptr<Macro>()> selectedMacro;
};

// A click point as distances from the window corner it is measured from.
struct BaseCornerPoint {
    Corner corner = Corner::topLeft;
    Point distances;
    friend bool operator==(const BaseCornerPoint&, const BaseCornerPoint&) = default;
};

// The nearest corner of the window closer than `maximumCornerDistance`, ties going to the earlier corner, with the
// point's distances from it. Without a window, or with no corner near enough, `topLeft` and the point unchanged.
BaseCornerPoint baseCornerPoint(const std::optional<AccessibilityWindow>& window, Point fromTopLeft);
// Back to a point measured from the top-left corner of a window of that size.
Point pointFromBaseCorner(const BaseCornerPoint& stored, Size windowSize);

// A mouse click in a native application, on a recorded element, a neighbour of it, or a bare point.
class SystemClickAction final : public StepKindBase<SystemClickAction, StepPlace::recordedApp>,
                                public ClickAction,
                                public IterableAction,
                                public NestedActionsFields,
                                public std::enable_shared_from_this<SystemClickAction> {
public:
    // `windowRelativeCoordinate` is measured from the top-left corner of `window`; the step stores it from the
    // nearest corner instead (see baseCornerPoint).
    SystemClickAction(std::uint32_t eventType, std::int64_t clickNumberState, std::uint32_t buttonNumber,
                      ClickTargetStrategy clickTargetStrategy, std::optional<ElementClickTarget> elementClickTarget,
                      std::vector<NeighboringElement> neighboringElements, ModifierSet activeModifiers,
                      Point screenRelativeCoordinate, Point windowRelativeCoordinate,
                      std::optional<AccessibilityApp> app, std::optional<AccessibilityWindow> window,
                      bool didActivateApp, std::uint64_t waitTime,
                      std::optional<std::vector<std::string>> siblingValues);

    static json::Result<std::shared_ptr<SystemClickAction>> fromJson(const json::Object& object,
                                                                     const ActionRegistry& registry);

    // Action
    ActionType actionType() const override { return ActionType::systemClick; }
    std::string description() const override;
    json::Object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    // ModifiableAction, ClickAction
    ModifierSet activeModifiers() const override { return activeModifiers_.get(); }
    ModifierSet heldModifiers() const override { return heldModifiers_.get(); }
    void setHeldModifiers(ModifierSet modifiers) override {
        noteChange();
        heldModifiers_.set(std::move(modifiers));
    }
    std::int64_t clickNumberState() const override { return clickNumberState_.get(); }
    std::uint32_t buttonNumber() const override { return buttonNumber_.get(); }

    // IterableAction
    std::optional<std::vector<std::string>> siblingValues() const override { return siblingValues_; }

    // Published fields, replaced without undo by the recorder, the conversions, the editor and the runner.
    std::uint32_t eventType() const { return eventType_.get(); }
    void setEventType(std::uint32_t type) {
        noteChange();
        eventType_.set(type);
    }
    void setClickNumberState(std::int64_t count) {
        noteChange();
        clickNumberState_.set(count);
    }
    void setButtonNumber(std::uint32_t button) {
        noteChange();
        buttonNumber_.set(button);
    }
    void setActiveModifiers(ModifierSet modifiers) {
        noteChange();
        activeModifiers_.set(std::move(modifiers));
    }
    const ClickTargetStrategy& clickTargetStrategy() const { return clickTargetStrategy_.get(); }
    void replaceClickTargetStrategy(ClickTargetStrategy strategy) { clickTargetStrategy_.set(std::move(strategy)); }
    const std::optional<ElementClickTarget>& elementClickTarget() const { return elementClickTarget_.get(); }
    void setElementClickTarget(std::optional<ElementClickTarget> target) {
        noteChange();
        elementClickTarget_.set(std::move(target));
    }
    Point screenRelativeCoordinate() const { return screenRelativeCoordinate_.get(); }
    void setScreenRelativeCoordinate(Point point) {
        noteChange();
        screenRelativeCoordinate_.set(point);
    }
    // Distances from `relativeCoordinateBaseCorner`.
    Point windowRelativeCoordinate() const { return windowRelativeCoordinate_.get(); }
    void setWindowRelativeCoordinate(Point point) {
        noteChange();
        windowRelativeCoordinate_.set(point);
    }
    Corner relativeCoordinateBaseCorner() const { return relativeCoordinateBaseCorner_.get(); }
    void setRelativeCoordinateBaseCorner(Corner corner) {
        noteChange();
        relativeCoordinateBaseCorner_.set(corner);
    }
    void setApp(std::optional<AccessibilityApp> application) {
        noteChange();
        app_.set(std::move(application));
    }

    // Fixed once recorded.
    const std::vector<NeighboringElement>& neighboringElements() const { return neighboringElements_; }
    const std::optional<AccessibilityWindow>& window() const { return window_; }
    bool didActivateApp() const { return didActivateApp_; }

    // The click point from the recorded window's top-left corner; the recorded neighbour's point when the step
    // clicks relative to a neighbour. None without a recorded window.
    std::optional<Point> offsetFromBaseCorner() const;

    // The phrase that names the target in the title; empty or beginning with a space.
    std::string userVisibleClickTargetDescription() const;

    // What the runner searches the application for; empty when the step clicks a point.
    std::vector<AttributeIdentifier> candidateAttributeIdentifiers() const;

    // The editor's choice of another way to find the target: one undo step named "Change Click Target", then a
    // save. Nothing else about the step changes.
    void setClickTargetStrategy(ClickTargetStrategy strategy, const ClickTargetEditContext& context);

private:
    friend StepKindBase;
    Published<std::uint32_t> eventType_;
    Published<std::int64_t> clickNumberState_;
    Published<std::uint32_t> buttonNumber_;
    Published<ModifierSet> activeModifiers_;
    Published<ModifierSet> heldModifiers_;
    Published<ClickTargetStrategy> clickTargetStrategy_;
    Published<std::optional<ElementClickTarget>> elementClickTarget_;
    std::vector<NeighboringElement> neighboringElements_;
    Published<Point> screenRelativeCoordinate_;
    Published<Point> windowRelativeCoordinate_;
    Published<Corner> relativeCoordinateBaseCorner_;
    Published<std::optional<AccessibilityApp>> app_;
    std::optional<AccessibilityWindow> window_;
    bool didActivateApp_ = false;
    std::optional<std::vector<std::string>> siblingValues_;
};

} // namespace quillory
