#include "runner/MacroRunner.h"

#include "actions/SystemClickAction.h"
#include "input/AXUIElement.h"
#include "input/AXUIElementSearch.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

std::optional<Rect> frameOf(platform::AccessibilityTree& tree, const AXElement& element) {
    return AXUIElement::rectAttribute(tree, element, "AXFrame");
}

std::vector<AXElement> containing(platform::AccessibilityTree& tree, const std::vector<AXElement>& candidates, Point point) {
    std::vector<AXElement> kept;
    for (auto& candidate : candidates)
        if (auto frame = frameOf(tree, candidate); frame && frame->contains(point)) kept.push_back(candidate);
    return kept;
}

} // namespace

std::vector<AXElement> elementsSpanningLocations(platform::AccessibilityTree& tree, const std::vector<AXElement>& elements,
                                                 const std::vector<Point>& points) {
    std::vector<AXElement> kept;
    for (auto& element : elements) {
        auto frame = frameOf(tree, element);
        // A 1 pt high element is a separator line, never the target.
        if (!frame || frame->size.height == 1.0) continue;
        if (std::any_of(points.begin(), points.end(),
                        [&](Point p) { return frame->minX() <= p.x && p.x <= frame->minX() + frame->size.width; }))
            kept.push_back(element);
    }
    return kept;
}

std::vector<AXElement> elementsWithPlaceholderValue(platform::AccessibilityTree& tree,
                                                    const std::vector<AXElement>& elements, std::string_view placeholder) {
    std::vector<AXElement> kept;
    for (auto& element : elements)
        if (AXUIElement::stringAttribute(tree, element, "AXPlaceholderValue") == placeholder) kept.push_back(element);
    return kept;
}

std::optional<AXElement> cornerAnchoredElement(platform::AccessibilityTree& tree, Corner corner,
                                               const AccessibilityWindow& recordedWindow, Point recordedClick,
                                               const Rect& liveWindowFrame, const std::vector<AXElement>& candidates) {
    const Point recordedCorner = pointFromCorner(Rect{{0, 0}, recordedWindow.frame.size}, {0, 0}, corner);
    const double dx = recordedClick.x - recordedCorner.x, dy = recordedClick.y - recordedCorner.y;
    if (!(std::hypot(dx, dy) < cornerAnchorDistanceLimit)) return std::nullopt;
    const Point live = pointFromCorner(liveWindowFrame, {0, 0}, corner);
    auto kept = containing(tree, candidates, {live.x + dx, live.y + dy});
    if (kept.size() != 1) return std::nullopt;
    return kept.front();
}

std::vector<AXElement> cornerAnchoredElements(platform::AccessibilityTree& tree, const std::vector<Corner>& corners,
                                              const AccessibilityWindow& recordedWindow, Point recordedClick,
                                              const Rect& liveWindowFrame, const std::vector<AXElement>& candidates) {
    std::vector<AXElement> found;
    for (Corner corner : corners)
        if (auto element = cornerAnchoredElement(tree, corner, recordedWindow, recordedClick, liveWindowFrame, candidates))
            found.push_back(*element);
    return found;
}

bool areAllSameElement(const std::vector<AXElement>& elements, const AXElement& element) {
    return std::all_of(elements.begin(), elements.end(), [&](const AXElement& e) { return e == element; });
}

std::optional<AXElement> firstElementWithAttributeValue(platform::AccessibilityTree& tree,
                                                        const std::vector<AXElement>& elements, std::string_view value,
                                                        std::string_view attribute) {
    for (auto& element : elements)
        if (AXUIElement::stringAttribute(tree, element, attribute) == value) return element;
    return std::nullopt;
}

std::optional<platform::RunningApp> runningApplicationNamed(const std::vector<platform::RunningApp>& applications,
                                                            std::string_view name) {
    for (auto& app : applications)
        if (app.localizedName == name) return app;
    return std::nullopt;
}

Promise<AXElement> MacroRunner::elementForAttributeIdentifiedClickAction(const SystemClickPtr& step, const ItemHandle* handle,
                                                                         const AXElement& window) {
    auto& tree = services_.accessibility;
    const ElementClickTarget* target = targetDescription(*step);
    if (!target || step->clickTargetStrategy().is<ClickTargetStrategy::ScreenRelative>() ||
        step->clickTargetStrategy().is<ClickTargetStrategy::WindowRelative>())
        return Promise<AXElement>::rejected(Failure::of(UnresolvableError{localized("couldn't find the element"), true}));
    // A list item is a different element each pass, so the step's cached element cannot answer for it.
    if (!handle)
        if (auto cached = actionIDToAXUIElementCache.find(step->id()); cached != actionIDToAXUIElementCache.end())
            return Promise<AXElement>::fulfilled(cached->second);
    if (!handle)
        if (auto chosen = elementsChosenForStep_.find(step->id()); chosen != elementsChosenForStep_.end())
            return Promise<AXElement>::fulfilled(chosen->second);
    std::optional<std::vector<Point>> locations;
    if (auto expected = expectedClickLocation(*step, window)) locations = std::vector<Point>{*expected};
    auto candidates = elementsMatchingAttributeIdentifiers(step->candidateAttributeIdentifiers(), target->accessibilityRole,
                                                           target->ancestorRole, target->listAncestorRoleType, handle,
                                                           window, locations, target->elementSize);
    if (candidates.empty())
        return Promise<AXElement>::rejected(Failure::of(UnresolvableError{localized("couldn't find the element"), true}));
    if (candidates.size() == 1) return Promise<AXElement>::fulfilled(candidates.front());

    const auto& recordedWindow = step->window();
    auto liveFrame = frameOf(tree, window);
    auto recordedClick = step->offsetFromBaseCorner();
    if (recordedWindow && liveFrame && recordedClick) {
        auto anchored = cornerAnchoredElements(tree, {allCorners.begin(), allCorners.end()}, *recordedWindow, *recordedClick,
                                               *liveFrame, candidates);
        if (!anchored.empty() && areAllSameElement(anchored, anchored.front()))
            return Promise<AXElement>::fulfilled(anchored.front());
        auto contained = containing(tree, candidates, {liveFrame->minX() + recordedClick->x, liveFrame->minY() + recordedClick->y});
        if (contained.size() == 1) return Promise<AXElement>::fulfilled(contained.front());
        if (target->placeholderValue) {
            auto placeholders = elementsWithPlaceholderValue(tree, candidates, *target->placeholderValue);
            if (placeholders.size() == 1) return Promise<AXElement>::fulfilled(placeholders.front());
        }
    }
    const auto first = frameOf(tree, candidates.front());
    if (std::all_of(candidates.begin() + 1, candidates.end(),
                    [&](const AXElement& candidate) { return frameOf(tree, candidate) == first; }))
        return Promise<AXElement>::fulfilled(candidates.front());
    return askUser(UserResolvableError{resolvable::SystemAttributeElementIdentificationError{candidates}}, step)
        .then(main_, [this, step, isItem = handle != nullptr](const UserResolvableErrorResolution& resolution) -> Promise<AXElement> {
            if (auto* chosen = std::get_if<resolution::ElementIdentified>(&resolution)) {
                // The step looks for its element again before it clicks; the answer stands for that search too.
                if (!isItem) elementsChosenForStep_[step->id()] = chosen->element;
                return Promise<AXElement>::fulfilled(chosen->element);
            }
            return Promise<AXElement>::rejected(Failure::of(UnexpectedRunError{"Unexpected resolution to an element prompt"}));
        });
}

std::vector<AXElement> MacroRunner::elementsMatchingAttributeIdentifiers(
    const std::vector<AttributeIdentifier>& identifiers, AccessibilityRole role, std::optional<AccessibilityRole> ancestorRole,
    const ListAncestorRoleType& listAncestorRoleType, const ItemHandle* handle, const AXElement& window,
    const std::optional<std::vector<Point>>& expectedLocations, std::optional<Size> elementSize) {
    auto& tree = services_.accessibility;
    if (handle)
        return AXUIElement::findElements(tree, services_.dispatcher, {handle->value}, handle->attribute, handle->role,
                                         ancestorRole, listAncestorRoleType, window);
    if (identifiers.empty()) return {};
    const std::string& attribute = identifiers.front().attribute;
    std::vector<std::string> values;
    for (auto& identifier : identifiers) values.push_back(identifier.value);
    if (expectedLocations && !expectedLocations->empty()) {
        // The first point decides when it finds the element; the others only when all that answer agree.
        const auto& points = *expectedLocations;
        auto first = elementsAtLocationsMatching({points.front()}, attribute, identifiers);
        if (!first.empty()) return {first.front()};
        auto others = elementsAtLocationsMatching({points.begin() + 1, points.end()}, attribute, identifiers);
        if (!others.empty()) {
            if (areAllSameElement(others, others.front())) return {others.front()};
            // Different elements at mirrored points: which one was meant is for the user to say, never a guess.
            std::vector<AXElement> distinct;
            for (auto& element : others)
                if (std::find(distinct.begin(), distinct.end(), element) == distinct.end()) distinct.push_back(element);
            return distinct;
        }
    }
    auto candidates =
        AXUIElement::findElements(tree, services_.dispatcher, values, attribute, role, ancestorRole, listAncestorRoleType, window);
    if (candidates.size() > 1) {
        if (elementSize) {
            std::vector<AXElement> sized;
            for (auto& candidate : candidates)
                if (auto frame = frameOf(tree, candidate); frame && frame->size == *elementSize) sized.push_back(candidate);
            if (sized.size() == 1) return sized;
        }
        if (expectedLocations) {
            auto spanning = elementsSpanningLocations(tree, candidates, *expectedLocations);
            if (spanning.size() == 1) return spanning;
        }
    }
    return candidates;
}

std::vector<AXElement> MacroRunner::elementsAtLocationsMatching(const std::vector<Point>& points, std::string_view attribute,
                                                                const std::vector<AttributeIdentifier>& identifiers) {
    auto& tree = services_.accessibility;
    std::vector<AXElement> kept;
    for (Point point : points) {
        auto element = services_.elementAtPoint.elementAtPoint(std::nullopt, false, point);
        if (!element) continue;
        if (AXUIElement::boolAttribute(tree, *element, "AXEnabled") == false) continue;
        auto text = AXUIElement::stringAttribute(tree, *element, attribute);
        if (!text) continue;
        if (std::any_of(identifiers.begin(), identifiers.end(), [&](const AttributeIdentifier& id) { return id.value == *text; }))
            kept.push_back(*element);
    }
    return kept;
}

std::optional<Point> MacroRunner::expectedClickLocation(const SystemClickAction& step, std::optional<AXElement> window) {
    if (!window) return std::nullopt;
    auto frame = frameOf(services_.accessibility, *window);
    if (!frame) return std::nullopt;
    const auto& strategy = step.clickTargetStrategy();
    if (const NeighboringElement* neighbor = strategy.neighbor())
        return Point{frame->minX() + neighbor->windowRelativeCoordinate.x, frame->minY() + neighbor->windowRelativeCoordinate.y};
    if (strategy.is<ClickTargetStrategy::ScreenRelative>()) return screenRelativeClickPoint(step);
    return windowRelativeClickPoint(step, *frame);
}

} // namespace quillory
