#include "runner/MacroRunner.h"

#include "actions/ActivateAppAction.h"
#include "actions/SystemClickAction.h"
#include "core/Saturating.h"
#include "input/AXUIElement.h"
#include "input/AXUIElementSearch.h"
#include "input/ScreenGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillory {

using namespace std::chrono_literals;

bool isCoordinateClickStrategy(const ClickTargetStrategy& strategy) {
    return strategy.is<ClickTargetStrategy::ScreenRelative>() || strategy.is<ClickTargetStrategy::WindowRelative>();
}

// --- Preparation ------------------------------------------------------------------------------------------------

Promise<void> MacroRunner::prepareSystemClick(const std::shared_ptr<Action>& action, ElementHandlePtr elementHandle,
                                              bool isFirstStep) {
    auto step = std::dynamic_pointer_cast<SystemClickAction>(action);
    if (!step) return Promise<void>::fulfilled();
    if (isCoordinateClickStrategy(step->clickTargetStrategy()))
        return waitForPendingPageLoads(action, 100, 100)
            .then(main_, [this, isFirstStep] { return isFirstStep ? Promise<void>::fulfilled() : pause(100ms); })
            .recover(main_, [this, action, elementHandle](const Failure& failure) {
                return handlePageDidntLoad(failure, action, elementHandle, PageLoadRetryForm::coordinateClick);
            });
    if (!step->clickTargetStrategy().neighbor() && !step->elementClickTarget())
        return Promise<void>::rejected(Failure::of(UnexpectedRunError{"Element click without an element click target"}));
    std::vector<AttributeIdentifier> identifiers = step->candidateAttributeIdentifiers();
    if (auto* item = dynamic_cast<const ItemHandle*>(elementHandle.get()))
        identifiers = {AttributeIdentifier{item->attribute, item->value}};
    bool followsActivation = false;
    if (macro) {
        // Index and neighbour both come from the flattened list, so a step inside a list click reads a real one.
        auto all = macro->allActions();
        auto found = std::find_if(all.begin(), all.end(), [&](const auto& a) { return a->id() == step->id(); });
        followsActivation = found != all.end() && found != all.begin() &&
                            (*std::prev(found))->actionType() == ActionType::activateApp;
    }
    return waitForPendingPageLoads(action, 100, 100)
        .then(main_, [this, step, followsActivation] { return findStepWindowWithRetries(step, followsActivation); })
        .then(main_,
              [this, step, followsActivation, identifiers](const std::optional<AXElement>& window) {
                  return findElementWithFallback(window, step, followsActivation, identifiers);
              })
        .then(main_, [](const std::optional<AXElement>&) {})
        .recover(main_, [this, action, elementHandle](const Failure& failure) {
            return handlePageDidntLoad(failure, action, elementHandle, PageLoadRetryForm::elementClick);
        });
}

Promise<std::optional<AXElement>> MacroRunner::findStepWindowWithRetries(const SystemClickPtr& step, bool followsActivation) {
    auto attempt = std::make_shared<std::function<Promise<std::optional<AXElement>>(int)>>();
    *attempt = [this, step, weak = std::weak_ptr(attempt)](int triesLeft) {
        return windowForClickAction(step).recover(main_, [this, weak, triesLeft](const Failure& failure) {
            auto self = weak.lock();
            if (failure.is<MacroAbortedError>() || triesLeft <= 1 || !self)
                return Promise<std::optional<AXElement>>::rejected(failure);
            return pause(500ms).then(main_, [self, triesLeft] { return (*self)(triesLeft - 1); });
        });
    };
    return (*attempt)(followsActivation ? 8 : 2).ensure(main_, [attempt] {});
}

Promise<std::optional<AXElement>> MacroRunner::findElementWithFallback(std::optional<AXElement> window,
                                                                       const SystemClickPtr& step, bool followsActivation,
                                                                       std::vector<AttributeIdentifier> identifiers) {
    using Result = std::optional<AXElement>;
    const ElementClickTarget* found = targetDescription(*step);
    // Without a recorded window there is nothing to poll for; the click then searches on its own terms.
    if (!found || !step->window() || !step->app()) return Promise<Result>::fulfilled(Result{});
    const ElementClickTarget target = *found;
    return waitForAttributeIdentifiedElement(window, 500, step, identifiers, target.accessibilityRole, target)
        .then(main_, [this, window, step, followsActivation, identifiers, target](const Result& element) -> Promise<Result> {
            if (element) return Promise<Result>::fulfilled(element);
            const double factor = followsActivation ? 3.0 : 1.5;
            const double recorded = static_cast<double>(clampedStoredDurationMilliseconds(step->waitTime()));
            const auto timeout = static_cast<std::int64_t>(std::max(factor * recorded - 500, 1.0));
            return moveCursorToExpectedClickPoint(*step, window).then(main_, [=, this] {
                return waitForAttributeIdentifiedElement(window, timeout, step, identifiers, target.accessibilityRole, target);
            });
        });
}

// --- The click --------------------------------------------------------------------------------------------------

Promise<void> MacroRunner::executeCoordinateClickAction(const SystemClickPtr& step) {
    return windowForClickAction(step).then(main_, [this, step](const std::optional<AXElement>& window) {
        if (!window) return executeSystemClickAction(step, std::nullopt);
        return resizeWindowBeforeAction(*window, step).then(main_, [this, step, window] {
            return executeSystemClickAction(step, window);
        });
    });
}

Promise<void> MacroRunner::executeIterableAttributeIdentifiedClickAction(const SystemClickPtr& step) {
    const ElementClickTarget* found = targetDescription(*step);
    if (!found)
        return Promise<void>::rejected(Failure::of(UnresolvableError{localized("couldn't find the element"), true}));
    const ElementClickTarget target = *found;
    return windowForClickAction(step).then(main_, [this, step, target](const std::optional<AXElement>& window) -> Promise<void> {
        if (!window)
            return Promise<void>::rejected(
                Failure::of(UnresolvableError{localized("couldn't find the window to click in."), true}));
        if (!step->nestedActions()) return executeSystemClickAction(step, window);
        return elementForAttributeIdentifiedClickAction(step, nullptr, *window)
            .then(main_, [this, step, target, window](const AXElement& element) -> Promise<void> {
                auto handles = listItemHandles(element, target, *window);
                if (!handles) return Promise<void>::rejected(handles.error());
                return executeAttributeIdentifiedClickAction(step, trimListItems(std::move(*handles), *step));
            });
    });
}

Point MacroRunner::screenRelativeClickPoint(const SystemClickAction& step) {
    return pointFromCorner(NSScreen::flippedFrame(services_.screens, NSScreen::primary(services_.screens)),
                           step.screenRelativeCoordinate(), step.relativeCoordinateBaseCorner());
}

Point MacroRunner::windowRelativeClickPoint(const SystemClickAction& step, const Rect& windowFrame) {
    return pointFromCorner(windowFrame, step.windowRelativeCoordinate(), step.relativeCoordinateBaseCorner());
}

Promise<void> MacroRunner::executeSystemClickAction(const SystemClickPtr& step, std::optional<AXElement> window) {
    using OptionalPoint = std::optional<Point>;
    const auto previouslyFrontmost = services_.workspace.frontmostApplication();
    auto box = std::make_shared<std::optional<Rect>>();
    Promise<OptionalPoint> point = Promise<OptionalPoint>::fulfilled(OptionalPoint{});
    const auto& strategy = step->clickTargetStrategy();
    if (strategy.is<ClickTargetStrategy::ScreenRelative>()) {
        point = Promise<OptionalPoint>::fulfilled(screenRelativeClickPoint(*step));
    } else if (strategy.is<ClickTargetStrategy::WindowRelative>()) {
        if (window)
            if (auto frame = AXUIElement::rectAttribute(services_.accessibility, *window, "AXFrame"))
                point = Promise<OptionalPoint>::fulfilled(windowRelativeClickPoint(*step, *frame));
    } else if (window) {
        point = clickPointForAttributeIdentifiedClickAction(step, *window).then(main_, [](Point p) { return OptionalPoint{p}; });
    } else {
        point = Promise<OptionalPoint>::rejected(
            Failure::of(UnresolvableError{localized("couldn't find the window to click in."), true}));
    }
    return point
        .then(main_,
              [this, step, box, window, previouslyFrontmost](const OptionalPoint& at) -> Promise<void> {
                  if (at) {
                      clearOwnWindowFromClickPoint(*step, box, *at);
                      if (window && step->app())
                          if (auto shown = bringClickPointIntoView(*window, step->app()->bundleIdentifier, previouslyFrontmost, *at);
                              !shown)
                              return Promise<void>::rejected(shown.error());
                  }
                  return eventsForAction(step).then(main_, [this](const SynthesizedEvents& events) { return postEvents(events, 10); });
              })
        // Our own window comes back however the click ends.
        .ensure(main_, [this, box] { restoreOwnWindowFrame(box); })
        .then(main_, [this] { return settle(300ms); })
        .then(main_, [this, previouslyFrontmost] {
            if (previouslyFrontmost) services_.workspace.unhide(previouslyFrontmost->pid);
        });
}

void MacroRunner::clearOwnWindowFromClickPoint(const SystemClickAction& step, const OwnWindowFrameBox& box, Point point) {
    if (!step.didActivateApp()) return;
    auto& tree = services_.accessibility;
    std::optional<platform::RunningApp> own;
    for (auto& app : services_.workspace.runningApplications())
        if (app.bundleId == services_.ownBundleIdentifier) {
            own = app;
            break;
        }
    if (!own) return;
    auto windows = AXUIElement::windows(tree, tree.application(own->pid));
    if (windows.empty()) return;
    if (auto frame = AXUIElement::rectAttribute(tree, windows.front(), "AXFrame"); frame && frame->contains(point)) {
        *box = *frame;
        // Brought back by the click's end, or by the next run's start if a newer run replaced this one first.
        pendingOwnWindowRestore_ = box;
        AXUIElement::setFrame(tree, windows.front(), {{100000, 100000}, frame->size});
    }
    services_.activateOwnApplication();
}

void MacroRunner::restoreOwnWindowFrame(const OwnWindowFrameBox& box) {
    if (!box || !*box) return;
    const Rect frame = **box;
    box->reset();
    auto& tree = services_.accessibility;
    for (auto& app : services_.workspace.runningApplications()) {
        if (app.bundleId != services_.ownBundleIdentifier) continue;
        auto windows = AXUIElement::windows(tree, tree.application(app.pid));
        if (!windows.empty()) AXUIElement::setFrame(tree, windows.front(), frame);
        return;
    }
}

std::expected<std::vector<ItemHandle>, Failure> MacroRunner::listItemHandles(const AXElement& found,
                                                                             const ElementClickTarget& target,
                                                                             const AXElement& window) {
    auto& tree = services_.accessibility;
    auto siblings = AXUIElement::siblingListItems(tree, found);
    if (!siblings)
        return std::unexpected(
            Failure::of(UnresolvableError{localized("couldn't find any other items in that list."), true}));
    std::vector<ItemHandle> handles;
    for (auto& sibling : *siblings) {
        auto identifying = AXUIElement::identifyingAttribute(tree, sibling);
        if (!identifying)
            return std::unexpected(
                Failure::of(UnresolvableError{localized("couldn't tell the items of that list apart."), true}));
        handles.emplace_back(identifying->first, identifying->second, target.accessibilityRole, window);
    }
    return handles;
}

std::vector<ItemHandle> MacroRunner::trimListItems(std::vector<ItemHandle> handles, const SystemClickAction& step) {
    const auto count = static_cast<std::int64_t>(handles.size());
    std::vector<ItemHandle> kept;
    for (std::int64_t i = 0; i < count; ++i)
        if (step.numPrefixItemsToSkip() <= i && i < saturatingSub<std::int64_t>(count, step.numSuffixItemsToSkip()))
            kept.push_back(handles[static_cast<std::size_t>(i)]);
    return kept;
}

std::expected<SynthesizedEvents, Failure> MacroRunner::clickListItem(const AXElement& element, const ItemHandle& handle,
                                                             const SystemClickAction& step,
                                                             const std::string& bundleIdentifier,
                                                             const std::optional<platform::RunningApp>& previouslyFrontmost) {
    auto frame = AXUIElement::rectAttribute(services_.accessibility, element, "AXFrame");
    if (!frame) return std::unexpected(Failure::of(UnresolvableError{localized("couldn't find the element"), true}));
    if (auto shown = bringClickPointIntoView(handle.window, bundleIdentifier, previouslyFrontmost, {frame->midX(), frame->midY()});
        !shown)
        return std::unexpected(shown.error());
    // Bringing the item into view may have moved it.
    frame = AXUIElement::rectAttribute(services_.accessibility, element, "AXFrame").value_or(*frame);
    const ElementClickTarget* target = targetDescription(step);
    const Point at = elementClickPoint(*frame, target ? target->offsetLocation : std::nullopt);
    return multiClickEvents(1, step.clickNumberState(), step.buttonNumber(), step.activeModifiers(), at);
}

Promise<void> MacroRunner::executeAttributeIdentifiedClickAction(const SystemClickPtr& step, std::vector<ItemHandle> handles) {
    if (isAborted) return Promise<void>::rejected(Failure::of(MacroAbortedError{}));
    auto nested = step->nestedActions();
    if (!nested || handles.empty() || !step->app()) return Promise<void>::fulfilled();
    auto item = std::make_shared<const ItemHandle>(handles.front());
    handles.erase(handles.begin());
    const auto previouslyFrontmost = services_.workspace.frontmostApplication();
    const std::string bundleIdentifier = step->app()->bundleIdentifier;
    return waitBeforeAction(step, false, item)
        .then(main_, [this] { return waitWhilePaused(); })
        .then(main_, [this, step, item] { return elementForAttributeIdentifiedClickAction(step, item.get(), item->window); })
        .then(main_,
              [this, step, item, bundleIdentifier, previouslyFrontmost](const AXElement& element) -> Promise<void> {
                  auto events = clickListItem(element, *item, *step, bundleIdentifier, previouslyFrontmost);
                  if (!events) return Promise<void>::rejected(events.error());
                  return postEvents(std::move(*events), 10);
              })
        .then(main_, [this] { return settle(300ms); })
        .then(main_,
              [this, step, nested = *nested, previouslyFrontmost]() -> Promise<void> {
                  if (previouslyFrontmost) services_.workspace.unhide(previouslyFrontmost->pid);
                  // An empty list gets no level: a path into it would name no step.
                  if (nested.empty()) return Promise<void>::fulfilled();
                  currentActionIndexPath.modify([](auto& path) { path.push_back(0); });
                  return executeActions(nested, 0).then(main_, [this] {
                      currentActionIndexPath.modify([](auto& path) {
                          if (!path.empty()) path.pop_back();
                      });
                  });
              })
        .then(main_, [this, step, handles = std::move(handles)]() mutable {
            return executeAttributeIdentifiedClickAction(step, std::move(handles));
        });
}

} // namespace quillory
