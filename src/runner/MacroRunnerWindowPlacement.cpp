#include "runner/MacroRunner.h"

#include "actions/SystemClickAction.h"
#include "input/AXUIElement.h"
#include "input/ScreenGeometry.h"
#include "input/WindowIdentification.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quillory {

using namespace std::chrono_literals;

std::optional<platform::ScreenInfo> screenContainingCornerOf(const platform::Screens& screens, const Rect& rect) {
    constexpr double inset = 3;
    const Point corners[] = {{rect.minX() + inset, rect.minY() + inset},
                             {rect.maxX() - inset, rect.maxY() - inset},
                             {rect.maxX() - inset, rect.minY() + inset},
                             {rect.minX() + inset, rect.maxY() - inset}};
    for (Point corner : corners)
        if (auto screen = NSScreen::screen(screens, corner)) return screen;
    return std::nullopt;
}

std::optional<platform::RunningApp> MacroRunner::runningAppWithBundleIdentifier(std::string_view bundleIdentifier) {
    return NSRunningApplication::runningApplication(services_.workspace, bundleIdentifier);
}

Promise<std::optional<AXElement>> MacroRunner::windowForClickAction(const SystemClickPtr& step) {
    using Result = std::optional<AXElement>;
    if (auto chosen = windowsChosenForStep_.find(step->id()); chosen != windowsChosenForStep_.end())
        return Promise<Result>::fulfilled(Result{chosen->second});
    auto& tree = services_.accessibility;
    auto app = step->app();
    if (app && step->window())
        return identifyWindowOrAsk(*step->window(), app->localizedName, app->bundleIdentifier, step)
            .then(main_, [](const AXElement& window) { return Result{window}; });
    std::optional<platform::RunningApp> running =
        app ? runningAppWithBundleIdentifier(app->bundleIdentifier) : services_.workspace.frontmostApplication();
    if (!running) return Promise<Result>::fulfilled(Result{});
    return Promise<Result>::fulfilled(AXUIElement::focusedWindow(tree, tree.application(running->pid)));
}

Promise<AXElement> MacroRunner::identifyWindowOrAsk(const AccessibilityWindow& window, const std::string& appName,
                                                    const std::string& bundleIdentifier, const SystemClickPtr& step) {
    auto identified = identifyWindow(window, appName, bundleIdentifier);
    if (identified) return Promise<AXElement>::fulfilled(*identified);
    auto* resolvable = identified.error().as<UserResolvableError>();
    if (!resolvable) return Promise<AXElement>::rejected(identified.error());
    return askUser(*resolvable, step)
        .then(main_, [this, bundleIdentifier, recordedID = window.id, step](const UserResolvableErrorResolution& resolution) {
            auto chosen = rememberIdentifiedWindow(resolution, bundleIdentifier, recordedID);
            if (!chosen) return Promise<AXElement>::rejected(chosen.error());
            // Kept for the rest of the step even when it has no on-screen counterpart to be remembered by.
            windowsChosenForStep_[step->id()] = *chosen;
            return Promise<AXElement>::fulfilled(*chosen);
        });
}

std::expected<AXElement, Failure> MacroRunner::identifyWindow(const AccessibilityWindow& window, std::string_view appName,
                                                              const std::string& bundleIdentifier) {
    auto& tree = services_.accessibility;
    auto search = [&] { return findTargetWindow(tree, services_.workspace, window, appName, bundleIdentifier); };
    auto entry = identifiedWindowCache.find(bundleIdentifier);
    if (entry == identifiedWindowCache.end()) return search();
    auto running = runningAppWithBundleIdentifier(bundleIdentifier);
    if (!running) return search();
    auto& known = entry->second;
    if (auto cached = known.find(window.id);
        cached != known.end() && AXUIElement::rectAttribute(tree, cached->second.window, "AXFrame"))
        return cached->second.window;
    auto windows = AXUIElement::windows(tree, tree.application(running->pid));
    if (windows.size() != known.size() + 1) return search();
    std::set<std::int64_t> knownNumbers;
    for (auto& [id, identified] : known) knownNumbers.insert(identified.windowNumber);
    std::vector<IdentifiedWindow> fresh;
    for (auto& candidate : windows) {
        auto numbers = AXUIElement::matchingWindowNumbers(tree, services_.windowList, candidate);
        if (numbers.size() == 1 && !knownNumbers.contains(numbers.front())) fresh.push_back({candidate, numbers.front()});
    }
    if (fresh.size() != 1) return search();
    known[window.id] = fresh.front();
    return fresh.front().window;
}

Promise<void> MacroRunner::resizeWindowBeforeAction(const AXElement& window, const SystemClickPtr& step) {
    if (!macro || !macro->shouldResizeWindowsBeforeActions.get()) return Promise<void>::fulfilled();
    const auto& strategy = step->clickTargetStrategy();
    if (!strategy.is<ClickTargetStrategy::ScreenRelative>() && !strategy.is<ClickTargetStrategy::WindowRelative>())
        return Promise<void>::fulfilled();
    auto live = AXUIElement::rectAttribute(services_.accessibility, window, "AXFrame");
    if (!live || !step->window()) return Promise<void>::fulfilled();
    const Rect recorded = step->window()->frame;
    auto screen = screenContainingCornerOf(services_.screens, *live);
    if (!screen) return Promise<void>::fulfilled();
    const Rect visible = NSScreen::flippedVisibleFrame(services_.screens, *screen);
    if (recorded.size.width > visible.size.width || recorded.size.height > visible.size.height)
        return askUser(UserResolvableError{resolvable::OriginalWindowSizeTooLargeForScreen{}}, step)
            .then(main_, [this](const UserResolvableErrorResolution& resolution) {
                return applyContinueWithoutResizingResolution(resolution);
            });
    // On the visible frame of the window's own screen, so a window on a second screen stays there.
    const double width = recorded.size.width, height = recorded.size.height;
    double x = live->minX(), y = live->minY();
    if (visible.maxX() < x + width) x = visible.minX() + std::max(std::floor((visible.size.width - width) * 0.5), 0.0);
    if (visible.maxY() < y + height) y = visible.minY() + std::max(std::floor((visible.size.height - height) * 0.5), 0.0);
    AXUIElement::setFrame(services_.accessibility, window, {{x, y}, {width, height}});
    return pause(500ms);
}

std::expected<void, Failure> MacroRunner::bringClickPointIntoView(const AXElement& window, std::string_view bundleIdentifier,
                                                                  const std::optional<platform::RunningApp>& frontmost,
                                                                  Point point) {
    auto& tree = services_.accessibility;
    auto gone = [this] { return std::unexpected(Failure::of(UnresolvableError{localized("the window is no longer open."), true})); };
    auto frame = AXUIElement::rectAttribute(tree, window, "AXFrame");
    if (!frame) return gone();
    auto screen = screenContainingCornerOf(services_.screens, *frame).value_or(NSScreen::primary(services_.screens));
    const Rect visible = NSScreen::flippedVisibleFrame(services_.screens, screen);
    if (!visible.contains(point)) {
        auto position = AXUIElement::pointAttribute(tree, window, "AXPosition");
        if (!position) return gone();
        const Size size{std::min(visible.size.width, frame->size.width), std::min(visible.size.height, frame->size.height)};
        // Centred with the size it will have, and never with its top-left corner outside the visible frame.
        const double x = std::max(visible.midX() - size.width * 0.5, visible.minX());
        const double y = std::max(visible.midY() - size.height * 0.5, visible.minY());
        AXUIElement::setFrame(tree, window, {{x, y}, size});
        point = {point.x + x - position->x, point.y + y - position->y};
    }
    if (frontmost && frontmost->bundleId != std::optional<std::string>(std::string(bundleIdentifier)))
        hideAppCoveringPoint(*frontmost, point);
    (void)tree.performAction(window, "AXRaise");
    return {};
}

void MacroRunner::hideAppCoveringPoint(const platform::RunningApp& application, Point point) {
    auto& tree = services_.accessibility;
    if (auto focused = AXUIElement::focusedWindow(tree, tree.application(application.pid)))
        if (auto frame = AXUIElement::rectAttribute(tree, *focused, "AXFrame"); frame && !frame->contains(point)) return;
    services_.workspace.hide(application.pid);
}

std::optional<std::vector<Point>> MacroRunner::candidateClickPoints(const SystemClickAction& step,
                                                                    std::optional<AXElement> window) {
    if (!window) return std::nullopt;
    auto frame = AXUIElement::rectAttribute(services_.accessibility, *window, "AXFrame");
    if (!frame) return std::nullopt;
    Point offset = step.windowRelativeCoordinate();
    Rect base = *frame;
    if (const NeighboringElement* neighbor = step.clickTargetStrategy().neighbor()) {
        offset = neighbor->windowRelativeCoordinate;
    } else if (step.clickTargetStrategy().is<ClickTargetStrategy::ScreenRelative>()) {
        offset = step.screenRelativeCoordinate();
        base = NSScreen::flippedFrame(services_.screens, NSScreen::primary(services_.screens));
    }
    // The point measured from the recorded corner comes first: the element there is the one the user clicked;
    // the mirrored points only stand in when nothing answers there.
    const Corner recorded = step.relativeCoordinateBaseCorner();
    std::vector<Point> points{pointFromCorner(base, offset, recorded)};
    for (Corner corner : allCorners)
        if (corner != recorded) points.push_back(pointFromCorner(base, offset, corner));
    return points;
}

Promise<std::optional<AXElement>> MacroRunner::waitForAttributeIdentifiedElement(
    std::optional<AXElement> window, std::int64_t timeoutMilliseconds, const SystemClickPtr& step,
    std::vector<AttributeIdentifier> identifiers, AccessibilityRole role, const ElementClickTarget& target) {
    using Result = std::optional<AXElement>;
    auto app = step->app();
    if (!step->window() || !app)
        return Promise<Result>::rejected(
            Failure::of(UnresolvableError{localized("couldn't find the element"), true}));
    auto inputs = std::make_shared<ElementSearchInputs>(ElementSearchInputs{std::move(identifiers), role, target.ancestorRole,
                                                                            target.listAncestorRoleType, target.elementSize,
                                                                            candidateClickPoints(*step, window)});
    return pollForElement(services_.clock.monotonicNow(), 100, timeoutMilliseconds, *step->window(), app->localizedName,
                          app->bundleIdentifier, inputs)
        .then(main_, [this, id = step->id()](const Result& element) {
            if (element) actionIDToAXUIElementCache[id] = *element;
            return element;
        });
}

Promise<std::optional<AXElement>> MacroRunner::pollForElement(MonotonicTime start, std::int64_t intervalMilliseconds,
                                                              std::int64_t timeoutMilliseconds,
                                                              AccessibilityWindow recordedWindow, std::string appName,
                                                              std::string bundleIdentifier,
                                                              std::shared_ptr<const ElementSearchInputs> inputs) {
    using Result = std::optional<AXElement>;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(services_.clock.monotonicNow() - start).count();
    if (timeoutMilliseconds <= elapsed || isAborted) return Promise<Result>::fulfilled(Result{});
    return pause(std::chrono::milliseconds(intervalMilliseconds))
        .then(main_, [=, this]() -> Promise<Result> {
            if (auto window = identifyWindow(recordedWindow, appName, bundleIdentifier)) {
                auto found = elementsMatchingAttributeIdentifiers(inputs->identifiers, inputs->role, inputs->ancestorRole,
                                                                  inputs->listAncestorRoleType, nullptr, *window,
                                                                  inputs->points, inputs->elementSize);
                if (found.size() == 1) return Promise<Result>::fulfilled(Result{found.front()});
            }
            return pollForElement(start, intervalMilliseconds, timeoutMilliseconds, recordedWindow, appName,
                                  bundleIdentifier, inputs);
        });
}

Promise<void> MacroRunner::moveCursorToExpectedClickPoint(const SystemClickAction& step, std::optional<AXElement> window) {
    if (!window) return Promise<void>::fulfilled();
    auto point = expectedClickLocation(step, window);
    if (!point) return Promise<void>::fulfilled();
    (void)services_.accessibility.performAction(*window, "AXRaise");
    platform::SynthEvent move{.type = platform::SynthType::mouseMoved, .location = *point, .button = 0};
    return postEvents({move}, 10).then(main_, [this] { return pause(100ms); });
}

} // namespace quillory
