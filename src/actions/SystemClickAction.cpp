#include "actions/SystemClickAction.h"

#include "actions/BrowserClickAction.h"
#include "core/Localizer.h"
#include "core/Text.h"
#include "elements/EventTexts.h"
#include "elements/Redaction.h"
#include "model/Localized.h"
#include "model/Macro.h"
#include "model/MacroSaver.h"
#include "model/UndoManager.h"

#include <array>
#include <cmath>

namespace quillory {
namespace {

Point cornerPoint(Corner corner, Size size) {
    switch (corner) {
    case Corner::topLeft: return {0, 0};
    case Corner::topRight: return {size.width, 0};
    case Corner::bottomLeft: return {0, size.height};
    case Corner::bottomRight: return {size.width, size.height};
    }
    return {0, 0};
}

// Trimmed, inner line feeds shown as "⏎", and cut after 49 characters.
std::string clippedTargetPhrase(std::string_view phrase) { return text::cleanedPhrase(phrase, "\xE2\x8F\x8E", 49, 49); }

std::string_view neighborRoleLabel(AccessibilityRole role) {
    switch (role) {
    case AccessibilityRole::button:
    case AccessibilityRole::menuButton:
    case AccessibilityRole::checkBox:
    case AccessibilityRole::radioButton:
    case AccessibilityRole::popUpButton: return " the button";
    case AccessibilityRole::textField: return " the text field";
    case AccessibilityRole::textArea: return " the text area";
    case AccessibilityRole::staticText: return " the text";
    default: return "";
    }
}

std::string targetDebugText(const ElementClickTarget& target) {
    return "ElementClickTarget(role: " + std::string(rawValue(target.accessibilityRole)) +
           ", attribute: " + target.attributeIdentifier.attribute + ", value: " +
           attributeTextForDebug(target.attributeIdentifier.attribute, target.attributeIdentifier.value) + ")";
}

std::string strategyDebugText(const ClickTargetStrategy& strategy) {
    std::string out(strategy.caseName());
    if (const NeighboringElement* n = strategy.neighbor())
        out += "(edge: " + std::to_string(rawValue(n->edge)) + ", target: " + targetDebugText(n->elementClickTarget) +
               ", windowRelativeCoordinate: " + decimalDescription(n->windowRelativeCoordinate) + ")";
    return out;
}

} // namespace

BaseCornerPoint baseCornerPoint(const std::optional<AccessibilityWindow>& window, Point fromTopLeft) {
    if (!window) return {Corner::topLeft, fromTopLeft};
    std::optional<Corner> nearest;
    double nearestDistance = maximumCornerDistance;
    for (Corner corner : allCorners) {
        const Point c = cornerPoint(corner, window->frame.size);
        const double dx = c.x - fromTopLeft.x, dy = c.y - fromTopLeft.y;
        const double distance = std::sqrt(dx * dx + dy * dy);
        // Strictly closer, so ties keep the earlier corner; a distance that is not a number never is.
        if (distance < nearestDistance) {
            nearest = corner;
            nearestDistance = distance;
        }
    }
    if (!nearest) return {Corner::topLeft, fromTopLeft};
    const Point c = cornerPoint(*nearest, window->frame.size);
    return {*nearest, {std::abs(c.x - fromTopLeft.x), std::abs(c.y - fromTopLeft.y)}};
}

Point pointFromBaseCorner(const BaseCornerPoint& stored, Size size) {
    const Point d = stored.distances;
    switch (stored.corner) {
    case Corner::topLeft: return d;
    case Corner::topRight: return {size.width - d.x, d.y};
    case Corner::bottomLeft: return {d.x, size.height - d.y};
    case Corner::bottomRight: return {size.width - d.x, size.height - d.y};
    }
    return d;
}

SystemClickAction::SystemClickAction(std::uint32_t eventType, std::int64_t clickNumberState, std::uint32_t buttonNumber,
                                     ClickTargetStrategy clickTargetStrategy,
                                     std::optional<ElementClickTarget> elementClickTarget,
                                     std::vector<NeighboringElement> neighboringElements, ModifierSet activeModifiers,
                                     Point screenRelativeCoordinate, Point windowRelativeCoordinate,
                                     std::optional<AccessibilityApp> app, std::optional<AccessibilityWindow> window,
                                     bool didActivateApp, std::uint64_t waitTime,
                                     std::optional<std::vector<std::string>> siblingValues)
    : StepKindBase(waitTime),
      eventType_(*this, eventType),
      clickNumberState_(*this, clickNumberState),
      buttonNumber_(*this, buttonNumber),
      activeModifiers_(*this, std::move(activeModifiers)),
      heldModifiers_(*this),
      clickTargetStrategy_(*this, std::move(clickTargetStrategy)),
      elementClickTarget_(*this, std::move(elementClickTarget)),
      neighboringElements_(std::move(neighboringElements)),
      screenRelativeCoordinate_(*this, screenRelativeCoordinate),
      windowRelativeCoordinate_(*this, windowRelativeCoordinate),
      relativeCoordinateBaseCorner_(*this, Corner::topLeft),
      app_(*this, std::move(app)),
      window_(std::move(window)),
      didActivateApp_(didActivateApp),
      siblingValues_(std::move(siblingValues)) {
    const BaseCornerPoint stored = baseCornerPoint(window_, windowRelativeCoordinate);
    relativeCoordinateBaseCorner_.silentSet(stored.corner);
    windowRelativeCoordinate_.silentSet(stored.distances);
}

json::Result<std::shared_ptr<SystemClickAction>> SystemClickAction::fromJson(const json::Object& object,
                                                                             const ActionRegistry& registry) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto eventType = r.required<std::uint32_t>("eventType");
    auto clickNumberState = r.required<std::int64_t>("clickNumberState");
    auto buttonNumber = r.required<std::uint32_t>("buttonNumber");
    auto activeModifiers = r.required<ModifierSet>("activeModifiers");
    auto heldModifiers = r.required<ModifierSet>("heldModifiers");
    auto strategy = r.required<ClickTargetStrategy>("clickTargetStrategy");
    auto target = r.lenient<ElementClickTarget>("elementClickTarget");
    auto neighbors = r.lenient<std::vector<NeighboringElement>>("neighboringElements");
    // Without a usable element target the step falls back to its recorded point.
    if (!target && (strategy.is<ClickTargetStrategy::Element>() || strategy.is<ClickTargetStrategy::ToggleableWordElement>()))
        strategy = ClickTargetStrategy::windowRelative();
    auto screenPoint = r.required<Point>("screenRelativeCoordinate");
    auto windowPoint = r.required<Point>("windowRelativeCoordinate");
    auto corner = r.required<Corner>("relativeCoordinateBaseCorner");
    auto window = r.lenient<AccessibilityWindow>("window");
    auto app = r.lenient<AccessibilityApp>("app");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    auto didActivateApp = r.required<bool>("didActivateApp");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto iteration = readIterationKeys(r, registry);
    return r.finish([&] {
        auto step = std::make_shared<SystemClickAction>(eventType, clickNumberState, buttonNumber, std::move(strategy),
                                                        std::move(target), neighbors.value_or(std::vector<NeighboringElement>{}),
                                                        std::move(activeModifiers), screenPoint, windowPoint,
                                                        std::move(app), std::move(window), didActivateApp, waitTime,
                                                        std::move(iteration.siblingValues));
        step->restoreId(id);
        step->heldModifiers_.silentSet(std::move(heldModifiers));
        // The stored corner and distances are taken as they are, never chosen again.
        step->windowRelativeCoordinate_.silentSet(windowPoint);
        step->relativeCoordinateBaseCorner_.silentSet(corner);
        step->setShouldAutomaticallyLaunchApp(launch);
        step->restoreIteration(std::move(iteration));
        return step;
    });
}

json::Object SystemClickAction::toJson() const {
    json::ObjectWriter w;
    w.add("id", id())
        .add("eventType", eventType())
        .add("clickNumberState", clickNumberState())
        .add("buttonNumber", buttonNumber())
        .add("activeModifiers", activeModifiers_.get())
        .add("heldModifiers", heldModifiers_.get())
        .addValue("clickTargetStrategy", json::Value(clickTargetStrategy().toJson()))
        .addOrNull("elementClickTarget", elementClickTarget())
        .add("neighboringElements", neighboringElements_)
        .add("screenRelativeCoordinate", screenRelativeCoordinate())
        .add("windowRelativeCoordinate", windowRelativeCoordinate())
        .add("relativeCoordinateBaseCorner", relativeCoordinateBaseCorner())
        .addOrNull("window", window_)
        .addOrNull("app", app())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .add("didActivateApp", didActivateApp_)
        .add("waitTime", waitTime());
    addIterationKeys(w, siblingValues_);
    return w.take();
}

std::shared_ptr<Action> SystemClickAction::copy() const {
    auto step = std::make_shared<SystemClickAction>(eventType(), clickNumberState(), buttonNumber(),
                                                    clickTargetStrategy(), elementClickTarget(), neighboringElements_,
                                                    activeModifiers(), screenRelativeCoordinate(),
                                                    windowRelativeCoordinate(), app(), window_, didActivateApp_,
                                                    waitTime(), siblingValues_);
    step->setPreviouslySelectedApp(previouslySelectedApp());
    // The constructor chose a corner for a point that was already converted; this step's own choice holds.
    step->screenRelativeCoordinate_.silentSet(screenRelativeCoordinate());
    step->windowRelativeCoordinate_.silentSet(windowRelativeCoordinate());
    step->relativeCoordinateBaseCorner_.silentSet(relativeCoordinateBaseCorner());
    return step;
}

std::optional<Point> SystemClickAction::offsetFromBaseCorner() const {
    if (!window_) return std::nullopt;
    if (const NeighboringElement* n = clickTargetStrategy().neighbor()) return n->windowRelativeCoordinate;
    return pointFromBaseCorner({relativeCoordinateBaseCorner(), windowRelativeCoordinate()}, window_->frame.size);
}

std::string SystemClickAction::userVisibleClickTargetDescription() const {
    const ClickTargetStrategy& strategy = clickTargetStrategy();
    const std::optional<ElementClickTarget>& target = elementClickTarget();
    if (strategy.is<ClickTargetStrategy::Element>())
        return target ? " " + clippedTargetPhrase(target->targetDescription()) : std::string();
    if (strategy.is<ClickTargetStrategy::ToggleableWordElement>()) {
        // A title that begins with no toggle word has no such phrase; the title then ends with the click wording.
        auto phrase = target ? target->toggleableWordDescription() : std::nullopt;
        return phrase ? " " + clippedTargetPhrase(*phrase) : std::string();
    }
    if (strategy.is<ClickTargetStrategy::ScreenRelative>())
        return Localizer::fill(localized(" at %@ relative to the screen"),
                               integerDescription(screenRelativeCoordinate()));
    if (strategy.is<ClickTargetStrategy::WindowRelative>())
        return Localizer::fill(localized(" at %@ relative to the frontmost window"),
                               integerDescription(windowRelativeCoordinate()));
    const NeighboringElement& neighbor = *strategy.neighbor();
    std::string rolePart;
    if (target)
        if (auto label = neighborRoleLabel(target->accessibilityRole); !label.empty()) rolePart = " " + std::string(label);
    return rolePart + " " + neighbor.relativePositionDescription();
}

std::string SystemClickAction::title() const {
    return text::capitalizedFirstCharacter(userVisibleClickTypeDescription(*this) +
                                           userVisibleClickTargetDescription());
}

std::string SystemClickAction::description() const {
    const std::optional<ElementClickTarget>& target = elementClickTarget();
    std::string out = "<SystemClickAction \n\t type=" + eventTypeDescription(eventType());
    out += " \n\t clickNumber=" + std::to_string(clickNumberState());
    out += " \n\t buttonNumber=" + mouseButtonDescription(buttonNumber());
    out += " \n\t clickTargetStrategy=" + strategyDebugText(clickTargetStrategy());
    out += " \n\t elementClickTarget=" + (target ? targetDebugText(*target) : std::string("nil"));
    out += " \n\t screenRelativeCoordinate=" + decimalDescription(screenRelativeCoordinate());
    out += " \n\t windowRelativeCoordinate=" + decimalDescription(windowRelativeCoordinate());
    out += " \n\t waitTime=" + std::to_string(waitTime());
    out += " \n\t siblings=" + std::to_string(siblingValues_ ? siblingValues_->size() : 0);
    out += " \n\t activeModifiers=" + displayString(std::nullopt, activeModifiers());
    out += " \n\t heldModifiers=" + displayString(std::nullopt, heldModifiers());
    return out + ">";
}

std::vector<AttributeIdentifier> SystemClickAction::candidateAttributeIdentifiers() const {
    const ClickTargetStrategy& strategy = clickTargetStrategy();
    if (const NeighboringElement* n = strategy.neighbor()) return {n->elementClickTarget.attributeIdentifier};
    const std::optional<ElementClickTarget>& target = elementClickTarget();
    if (!target) return {};
    if (strategy.is<ClickTargetStrategy::Element>()) return {target->attributeIdentifier};
    if (strategy.is<ClickTargetStrategy::ToggleableWordElement>()) return target->candidateAttributeIdentifiers();
    return {};
}

void SystemClickAction::setClickTargetStrategy(ClickTargetStrategy strategy, const ClickTargetEditContext& context) {
    ClickTargetStrategy old = clickTargetStrategy();
    if (const std::shared_ptr<SystemClickAction> self = weak_from_this().lock()) {
        context.undoManager.registerUndo<SystemClickAction>(
            self, std::optional<std::string>(), [old, context](SystemClickAction& step) {
                step.setClickTargetStrategy(old, context);
                context.saver.save();
                if (context.selectedMacro)
                    if (std::shared_ptr<Macro> macro = context.selectedMacro()) macro->objectWillChange.send();
            });
        context.undoManager.setActionName(localized("Change Click Target", "Undo action name"));
    }
    clickTargetStrategy_.set(std::move(strategy));
    context.saver.save();
}

} // namespace quillory
