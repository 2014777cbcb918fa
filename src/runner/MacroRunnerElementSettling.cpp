#include "runner/MacroRunner.h"

#include "actions/SystemClickAction.h"
#include "input/AXUIElement.h"

#include <algorithm>

namespace quillory {

using namespace std::chrono_literals;

namespace {

bool containsEntirely(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

// The wheel delta that brings [start, start + length) inside [areaStart, areaStart + areaLength), with a margin.
double scrollDelta(double start, double length, double areaStart, double areaLength) {
    if (start >= areaStart) return (areaStart + areaLength - length - start) - 50;
    return (areaStart - start) + 50;
}

constexpr int maximumPlacingScrolls = 20;
constexpr std::size_t maximumSiblingsRead = 512;

// The nearest scroll area around an element and the vertical wheel delta that brings the element into it; none
// when it is shown there already or no delta is known. A toolkit may give an element no place while it is out of
// view (GTK's list rows): its place among its siblings says on which side of the shown ones it lies, and their
// height how far.
struct PlacingScroll {
    Point areaCentre;
    double dy = 0;
};

std::optional<double> deltaTowardUnplaced(platform::AccessibilityTree& tree, const AXElement& member,
                                          const AXElement& container) {
    auto siblings = AXUIElement::children(tree, container);
    if (!siblings) return std::nullopt;
    std::optional<std::size_t> index, firstShown, lastShown;
    double shownHeight = 0;
    for (std::size_t i = 0; i < siblings->size() && i < maximumSiblingsRead; ++i) {
        if ((*siblings)[i] == member) index = i;
        if (auto frame = AXUIElement::rectAttribute(tree, (*siblings)[i], "AXFrame")) {
            if (!firstShown) firstShown = i;
            lastShown = i;
            shownHeight += frame->size.height;
        }
    }
    if (!index || !firstShown) return std::nullopt;
    const double rowHeight = shownHeight / double(*lastShown - *firstShown + 1);
    if (*index > *lastShown) return -double(*index - *lastShown) * rowHeight - 50;
    if (*index < *firstShown) return double(*firstShown - *index) * rowHeight + 50;
    return std::nullopt;
}

std::optional<PlacingScroll> placingScroll(platform::AccessibilityTree& tree, const AXElement& element) {
    const auto elementFrame = AXUIElement::rectAttribute(tree, element, "AXFrame");
    std::optional<double> dy;
    AXElement member = element;
    for (std::size_t steps = 0; steps < platform::maximumTreeWalkSteps; ++steps) {
        auto container = AXUIElement::parent(tree, member);
        if (!container) return std::nullopt;
        const auto role = AXUIElement::stringAttribute(tree, *container, "AXRole");
        if (role == "AXApplication") return std::nullopt;
        if (role == "AXScrollArea") {
            auto area = AXUIElement::rectAttribute(tree, *container, "AXFrame");
            if (!area) return std::nullopt;
            if (elementFrame) {
                if (containsEntirely(*area, *elementFrame)) return std::nullopt;
                dy = scrollDelta(elementFrame->minY(), elementFrame->size.height, area->minY(), area->size.height);
            }
            if (!dy) return std::nullopt;
            return PlacingScroll{{area->midX(), area->midY()}, *dy};
        }
        if (!elementFrame && !dy) dy = deltaTowardUnplaced(tree, member, *container);
        member = *container;
    }
    return std::nullopt;
}

} // namespace

Promise<void> MacroRunner::scrollUnplacedElementIntoView(const AXElement& element, int scrollsLeft) {
    auto& tree = services_.accessibility;
    if (scrollsLeft <= 0) return Promise<void>::fulfilled();
    // Only an element without a place needs this; a placed one is left to the scroll areas' own walk.
    if (scrollsLeft == maximumPlacingScrolls && AXUIElement::rectAttribute(tree, element, "AXFrame"))
        return Promise<void>::fulfilled();
    auto scroll = placingScroll(tree, element);
    if (!scroll) return Promise<void>::fulfilled();
    platform::SynthEvent move{.type = platform::SynthType::mouseMoved, .location = scroll->areaCentre};
    return postEvents({move}, 10)
        .then(main_, [this, dy = scroll->dy] { return postEvents(scrollWheelEvents(0, dy), 10); })
        .then(main_, [this] { return pause(50ms); })
        .then(main_, [this, element, scrollsLeft] { return scrollUnplacedElementIntoView(element, scrollsLeft - 1); });
}

Promise<Point> MacroRunner::clickPointForAttributeIdentifiedClickAction(const SystemClickPtr& step, const AXElement& window) {
    return elementForAttributeIdentifiedClickAction(step, nullptr, window)
        .then(main_, [this, step](const AXElement& element) { return prepareElementForClick(element, step); });
}

Promise<Point> MacroRunner::prepareElementForClick(const AXElement& element, const SystemClickPtr& step) {
    return waitForElementToStopMoving(element, 5000)
        .then(main_, [this](bool moved) { return moved ? pause(500ms) : Promise<void>::fulfilled(); })
        .then(main_, [this, element, step] { return scrollElementIntoView(element, *step); })
        .then(main_, [this, element, step]() -> Promise<Point> {
            auto point = clickPointOfElement(element, *step);
            if (!point) return Promise<Point>::rejected(point.error());
            return Promise<Point>::fulfilled(*point);
        });
}

Promise<bool> MacroRunner::waitForElementToStopMoving(const AXElement& element, std::int64_t budgetMilliseconds) {
    if (budgetMilliseconds < 0)
        return Promise<bool>::rejected(Failure::of(UnresolvableError{localized("the element didn't stop moving."), true}));
    auto before = AXUIElement::rectAttribute(services_.accessibility, element, "AXFrame");
    if (!before) return Promise<bool>::fulfilled(false);
    return pause(25ms).then(main_, [this, element, budgetMilliseconds, origin = before->origin]() -> Promise<bool> {
        auto now = AXUIElement::rectAttribute(services_.accessibility, element, "AXFrame");
        if (!now || now->origin == origin) return Promise<bool>::fulfilled(false);
        return waitForElementToStopMoving(element, budgetMilliseconds - 25).then(main_, [](bool) { return true; });
    });
}

Promise<void> MacroRunner::scrollElementIntoView(const AXElement& element, const SystemClickAction& step) {
    auto app = step.app();
    const bool isChrome = app && app->bundleIdentifier == "com.google.Chrome";
    auto parent = AXUIElement::parent(services_.accessibility, element);
    if (!parent) return Promise<void>::fulfilled();
    return scrollUnplacedElementIntoView(element, maximumPlacingScrolls)
        .then(main_,
              [this, element, parent = *parent, isChrome] { return scrollElementWithinAncestors(element, parent, isChrome); })
        .then(main_, [this, element]() -> Promise<void> {
            if (!isElementWithinScrollAreas(element))
                return Promise<void>::rejected(Failure::of(UnresolvableError{localized("couldn't find the element"), true}));
            return Promise<void>::fulfilled();
        });
}

Promise<void> MacroRunner::scrollElementWithinAncestors(const AXElement& element, const AXElement& ancestor, bool isChrome) {
    // Each call is one step up; the walk is bounded like every walk over another process's tree.
    struct Walk {
        std::size_t steps = 0;
    };
    auto walk = std::make_shared<Walk>();
    auto step = std::make_shared<std::function<Promise<void>(AXElement)>>();
    *step = [this, element, isChrome, walk, weak = std::weak_ptr(step)](AXElement current) -> Promise<void> {
        auto& tree = services_.accessibility;
        if (++walk->steps > platform::maximumTreeWalkSteps) return Promise<void>::fulfilled();
        const auto role = AXUIElement::stringAttribute(tree, current, "AXRole");
        if (role == "AXApplication") return Promise<void>::fulfilled();
        auto elementFrame = AXUIElement::rectAttribute(tree, element, "AXFrame");
        if (!elementFrame)
            return Promise<void>::rejected(Failure::of(UnresolvableError{localized("couldn't find the element"), true}));
        auto areaFrame = AXUIElement::rectAttribute(tree, current, "AXFrame");
        if (!areaFrame) return Promise<void>::fulfilled();
        auto next = [this, current, weak]() -> Promise<void> {
            auto parent = AXUIElement::parent(services_.accessibility, current);
            auto self = weak.lock();
            if (!parent || !self) return Promise<void>::fulfilled();
            return (*self)(*parent);
        };
        const bool needsScrolling = role == "AXScrollArea" && (!containsEntirely(*areaFrame, *elementFrame) ||
                                                               (isChrome && elementFrame->size.height == 1.0));
        if (!needsScrolling) return next();
        auto actions = AXUIElement::actionNames(tree, element);
        // A toolkit may offer the action and refuse it (GTK 3 implements no scroll-to): the wheel scrolls the area then.
        if (std::find(actions.begin(), actions.end(), "AXScrollToVisible") != actions.end() &&
            tree.performAction(element, "AXScrollToVisible"))
            return pause(50ms);
        const double dy = scrollDelta(elementFrame->minY(), elementFrame->size.height, areaFrame->minY(), areaFrame->size.height);
        const double dx = scrollDelta(elementFrame->minX(), elementFrame->size.width, areaFrame->minX(), areaFrame->size.width);
        platform::SynthEvent move{.type = platform::SynthType::mouseMoved,
                                  .location = {areaFrame->midX(), areaFrame->midY()}};
        return postEvents({move}, 10)
            .then(main_, [this, dx, dy] { return postEvents(scrollWheelEvents(dx, dy), 10); })
            .then(main_, [this] { return pause(50ms); })
            .then(main_, next);
    };
    // The chain holds the function until it ends.
    return (*step)(ancestor).ensure(main_, [step] {});
}

bool MacroRunner::isElementWithinScrollAreas(const AXElement& element, std::optional<AXElement> ancestor) {
    auto& tree = services_.accessibility;
    if (!ancestor) ancestor = AXUIElement::parent(tree, element);
    for (std::size_t steps = 0; ancestor && steps < platform::maximumTreeWalkSteps; ++steps) {
        const auto role = AXUIElement::stringAttribute(tree, *ancestor, "AXRole");
        if (role == "AXApplication") return true;
        auto elementFrame = AXUIElement::rectAttribute(tree, element, "AXFrame");
        if (!elementFrame) return false;
        if (role == "AXScrollArea")
            if (auto area = AXUIElement::rectAttribute(tree, *ancestor, "AXFrame"); area && !containsEntirely(*area, *elementFrame))
                return false;
        ancestor = AXUIElement::parent(tree, *ancestor);
    }
    return true;
}

} // namespace quillory
