#include "runner/MacroRunner.h"

#include "actions/SystemClickAction.h"
#include "input/AXUIElement.h"
#include "input/ScreenGeometry.h"

#include <cmath>
#include <limits>

namespace quillory {

namespace {

std::pair<platform::SynthType, platform::SynthType> buttonEventTypes(std::int64_t button) {
    using platform::SynthType;
    if (button == 0) return {SynthType::leftDown, SynthType::leftUp};
    if (button == 1) return {SynthType::rightDown, SynthType::rightUp};
    return {SynthType::otherDown, SynthType::otherUp};
}

std::optional<std::int32_t> wheelDelta(double delta) {
    if (!std::isfinite(delta)) return std::nullopt;
    const double truncated = std::trunc(delta);
    if (truncated < std::numeric_limits<std::int32_t>::min() || truncated > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(truncated);
}

} // namespace

SynthesizedEvents mouseClickEvents(std::int64_t button, std::int64_t clickState, const ModifierSet& modifiers, Point at) {
    auto [downType, upType] = buttonEventTypes(button);
    platform::SynthEvent down{.type = downType, .location = at, .button = button, .clickState = clickState, .flags = 0};
    platform::SynthEvent up = down;
    up.type = upType;
    addModifierFlags(modifiers, down);
    addModifierFlags(modifiers, up);
    platform::SynthEvent released{.type = platform::SynthType::flagsChanged, .location = at, .clickState = 0, .flags = 0};
    return {down, up, released};
}

SynthesizedEvents multiClickEvents(std::int64_t firstClickState, std::int64_t lastClickState, std::int64_t button,
                           const ModifierSet& modifiers, Point at) {
    SynthesizedEvents events;
    for (std::int64_t state = firstClickState; state <= lastClickState; ++state) {
        auto click = mouseClickEvents(button, state, modifiers, at);
        events.insert(events.end(), click.begin(), click.end());
    }
    return events;
}

std::optional<SynthesizedEvents> clickEventsAtElementCentre(platform::AccessibilityTree& tree, const AXElement& element) {
    auto frame = AXUIElement::rectAttribute(tree, element, "AXFrame");
    if (!frame || AXUIElement::isEmptyFrame(frame)) return std::nullopt;
    return multiClickEvents(1, 1, 0, {}, {frame->midX(), frame->midY()});
}

Point pointFromCorner(const Rect& base, Point offset, Corner corner) {
    switch (corner) {
    case Corner::topLeft: return {base.minX() + offset.x, base.minY() + offset.y};
    case Corner::topRight: return {base.maxX() - offset.x, base.minY() + offset.y};
    case Corner::bottomLeft: return {base.minX() + offset.x, base.maxY() - offset.y};
    case Corner::bottomRight: return {base.maxX() - offset.x, base.maxY() - offset.y};
    }
    return offset;
}

SynthesizedEvents scrollWheelEvents(double dx, double dy) {
    SynthesizedEvents events;
    if (dx != 0)
        if (auto delta = wheelDelta(dx))
            events.push_back({.type = platform::SynthType::scrollWheel, .wheel1 = 0, .wheel2 = *delta, .pixelUnits = true});
    if (dy != 0)
        if (auto delta = wheelDelta(dy))
            events.push_back({.type = platform::SynthType::scrollWheel, .wheel1 = *delta, .wheel2 = 0, .pixelUnits = true});
    return events;
}

namespace {

// The point on the neighbour's edge that faces the click target, plus the recorded offset.
Point neighborEdgePoint(const Rect& frame, const NeighboringElement& neighboring) {
    const Point edge = facingSideMidpoint(frame, neighboring.edge);
    return {edge.x + neighboring.neighborEdgeToNodeCenterOffset.x, edge.y + neighboring.neighborEdgeToNodeCenterOffset.y};
}

} // namespace

Point elementClickPoint(const Rect& frame, const std::optional<Point>& offset) {
    if (offset && offset->x <= frame.size.width && offset->y <= frame.size.height)
        return {frame.minX() + offset->x, frame.minY() + offset->y};
    return {frame.midX(), frame.midY()};
}

namespace {

SynthesizedEvents clickAt(const SystemClickAction& step, Point point) {
    return multiClickEvents(1, step.clickNumberState(), step.buttonNumber(), step.activeModifiers(), point);
}

} // namespace

std::optional<Failure> MacroRunner::clickOutsideEveryScreen(const SynthesizedEvents& events) const {
    using platform::SynthType;
    // Without a list of screens there is nothing to hold a click against.
    if (services_.screens.screens().empty()) return std::nullopt;
    for (const auto& event : events) {
        const bool click = event.type == SynthType::leftDown || event.type == SynthType::leftUp ||
                           event.type == SynthType::rightDown || event.type == SynthType::rightUp ||
                           event.type == SynthType::otherDown || event.type == SynthType::otherUp;
        // The system would pin such a click to a screen's edge, where something else lies.
        if (click && !NSScreen::screen(services_.screens, event.location))
            return unresolvable(localized("the place to click lies outside every screen."));
    }
    return std::nullopt;
}

Promise<SynthesizedEvents> MacroRunner::clickEvents(const SystemClickPtr& step) {
    const auto& strategy = step->clickTargetStrategy();
    if (strategy.is<ClickTargetStrategy::ScreenRelative>())
        return Promise<SynthesizedEvents>::fulfilled(clickAt(*step, screenRelativeClickPoint(*step)));
    if (strategy.is<ClickTargetStrategy::WindowRelative>())
        return windowForClickAction(step).then(main_, [this, step](const std::optional<AXElement>& window) {
            return clickEventsInWindow(window, *step);
        });
    const ElementClickTarget* target = targetDescription(*step);
    if (!target)
        return Promise<SynthesizedEvents>::rejected(
            Failure::of(UnresolvableError{localized("couldn't find the element"), true}));
    return windowForClickAction(step)
        .then(main_,
              [this, step](const std::optional<AXElement>& window) -> Promise<AXElement> {
                  if (!window)
                      return Promise<AXElement>::rejected(
                          Failure::of(UnresolvableError{localized("there are no open windows."), true}));
                  return elementForAttributeIdentifiedClickAction(step, nullptr, *window);
              })
        .then(main_, [this, step](const AXElement& element) -> Promise<SynthesizedEvents> {
            std::expected<SynthesizedEvents, Failure> events =
                step->clickTargetStrategy().neighbor()
                    ? clickEventsAtNeighbor(element, *step->clickTargetStrategy().neighbor(), *step)
                    : clickEventsAtElement(element, *step, *step->elementClickTarget());
            if (!events) return Promise<SynthesizedEvents>::rejected(events.error());
            return Promise<SynthesizedEvents>::fulfilled(std::move(*events));
        });
}

SynthesizedEvents MacroRunner::clickEventsInWindow(std::optional<AXElement> window, const SystemClickAction& step) {
    const Point offset = step.windowRelativeCoordinate();
    std::optional<Rect> frame;
    if (window) frame = AXUIElement::rectAttribute(services_.accessibility, *window, "AXFrame");
    // An application that publishes nothing has no window in the tree; the window server still knows its windows.
    if (!frame && step.app())
        if (auto running = runningAppWithBundleIdentifier(step.app()->bundleIdentifier))
            if (auto windows = services_.windowList.onScreenWindows())
                for (const auto& listed : *windows)
                    if (listed.ownerPid == running->pid && listed.layer == 0) {
                        frame = listed.bounds;
                        break;
                    }
    return clickAt(step, frame ? windowRelativeClickPoint(step, *frame) : offset);
}

std::expected<SynthesizedEvents, Failure> MacroRunner::clickEventsAtElement(const AXElement& element,
                                                                    const SystemClickAction& step,
                                                                    const ElementClickTarget& target) {
    auto& tree = services_.accessibility;
    auto app = step.app();
    // System Preferences ignores a synthesized click on a window's close button.
    if (app && app->bundleIdentifier == AccessibilityApp::systemPreferences().bundleIdentifier &&
        AXUIElement::stringAttribute(tree, element, "AXRole") == "AXButton" &&
        AXUIElement::stringAttribute(tree, element, "AXSubrole") == "AXCloseButton") {
        auto code = services_.keyboardLayout.codeForKeyName(rawValue(KeyboardKey::w));
        if (!code)
            return std::unexpected(
                Failure::of(UnresolvableError{localized("the key isn't on the current keyboard layout."), false}));
        return keystrokeEvents(*code, {Modifier::command}, {});
    }
    // The centre of an empty frame is no place of the element's: a hidden element is not clicked.
    auto frame = AXUIElement::rectAttribute(tree, element, "AXFrame");
    if (!frame || AXUIElement::isEmptyFrame(frame)) return std::unexpected(unresolvable(localized("couldn't find the element")));
    return clickAt(step, elementClickPoint(*frame, target.offsetLocation));
}

std::expected<SynthesizedEvents, Failure> MacroRunner::clickEventsAtNeighbor(const AXElement& neighbor,
                                                                     const NeighboringElement& neighboring,
                                                                     const SystemClickAction& step) {
    auto frame = AXUIElement::rectAttribute(services_.accessibility, neighbor, "AXFrame");
    if (!frame || AXUIElement::isEmptyFrame(frame)) return std::unexpected(unresolvable(localized("couldn't find the element")));
    return clickAt(step, neighborEdgePoint(*frame, neighboring));
}

const ElementClickTarget* MacroRunner::targetDescription(const SystemClickAction& step) const {
    if (const NeighboringElement* neighbor = step.clickTargetStrategy().neighbor()) return &neighbor->elementClickTarget;
    const auto& target = step.elementClickTarget();
    return target ? &*target : nullptr;
}

std::expected<Point, Failure> MacroRunner::clickPointOfElement(const AXElement& element, const SystemClickAction& step) {
    auto frame = AXUIElement::rectAttribute(services_.accessibility, element, "AXFrame");
    if (!frame || AXUIElement::isEmptyFrame(frame))
        return std::unexpected(unresolvable(localized("Quillory couldn't find the element")));
    if (const NeighboringElement* neighbor = step.clickTargetStrategy().neighbor())
        return neighborEdgePoint(*frame, *neighbor);
    const auto& target = step.elementClickTarget();
    return elementClickPoint(*frame, target ? target->offsetLocation : std::nullopt);
}

} // namespace quillory
