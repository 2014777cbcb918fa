#include "runner/MacroRunner.h"

#include "actions/BrowserClickAction.h"
#include "actions/BrowserMenuItemClickAction.h"
#include "actions/NewTabNavigationAction.h"
#include "browser/BrowserResponses.h"
#include "input/AXUIElement.h"
#include "input/WindowIdentification.h"
#include "model/ExtensionSupportedBrowser.h"

#include <algorithm>

namespace quillory {

using namespace std::chrono_literals;

Promise<void> MacroRunner::executeBrowserClickAction(const BrowserClickPtr& step, std::optional<std::int64_t> nodeIndexHint) {
    if (!step->nestedActions()) return performBrowserClick(step, nullptr, std::nullopt);
    auto request = services_.browserRequests.requestSiblingHandles(services_.currentBrowser(), *step, nodeIndexHint);
    return abortable(request.response, request.cancel)
        .then(main_,
              [this, step](const std::vector<BrowserElementHandlePtr>& handles) {
                  return executeIterableBrowserClick(step, handles, 0);
              })
        .recover(main_, [this, step](const Failure& failure) { return recoverSiblingHandlesError(failure, step); });
}

Promise<void> MacroRunner::performBrowserClick(const BrowserClickPtr& step, BrowserElementHandlePtr handle,
                                               std::optional<std::int64_t> nodeIndexHint) {
    const auto browser = services_.currentBrowser();
    auto application = runningAppWithBundleIdentifier(applicationOf(browser).bundleIdentifier);
    if (!application)
        return Promise<void>::rejected(
            unresolvable(Localizer::fill(localized("%@ isn't open."), applicationOf(browser).localizedName)));
    auto answered = std::make_shared<bool>(false);
    main_.get().postAfter(500ms, [this, answered, browser, application = *application, step] {
        nudgeBrowserWindow(answered, browser, application, step);
    });
    return activateApplication(*application)
        .then(main_, [this, step, handle, nodeIndexHint] { return requestBrowserClick(step, handle, nodeIndexHint); })
        .then(main_,
              [this, answered, step](const ClickPointResponse& answer) {
                  return completeBrowserClick(answer, answered, step);
              })
        .recover(main_, [this, answered, browser, step, handle](const Failure& failure) {
            // A click that failed fast has settled as much as one that succeeded: nothing is left to nudge.
            *answered = true;
            return recoverBrowserClickError(failure, browser, step, handle);
        });
}

void MacroRunner::nudgeBrowserWindow(const AnsweredCell& answered, ExtensionSupportedBrowser browser,
                                     const platform::RunningApp& application, const BrowserClickPtr& step) {
    if (*answered || isAborted) return;
    auto& tree = services_.accessibility;
    auto windows = AXUIElement::windows(tree, tree.application(application.pid));
    if (browser == ExtensionSupportedBrowser::chrome) windows = windowsExcludingFindBars(tree, windows);
    if (windows.empty()) return;
    raiseWindowAndMovePointer(*step, windows.front());
}

Promise<ClickPointResponse> MacroRunner::requestBrowserClick(const BrowserClickPtr& step, BrowserElementHandlePtr handle,
                                                             std::optional<std::int64_t> nodeIndexHint) {
    auto request =
        services_.browserRequests.requestClick(services_.currentBrowser(), *step, std::move(handle), nodeIndexHint);
    return abortable(request.response, request.cancel);
}

Promise<void> MacroRunner::completeBrowserClick(const ClickPointResponse& answer, const AnsweredCell& answered,
                                                const BrowserClickPtr& step) {
    *answered = true;
    auto* point = std::get_if<ClickPointResponseType::ClickPoint>(&answer.response.kind);
    if (!point) return Promise<void>::fulfilled();
    auto screenPoint = screenPointForPagePoint(point->point);
    if (!screenPoint) return Promise<void>::rejected(screenPoint.error());
    return postEvents(multiClickEvents(1, step->clickNumberState(), step->buttonNumber(), step->activeModifiers(), *screenPoint),
                      10);
}

Promise<void> MacroRunner::recoverBrowserClickError(const Failure& error, ExtensionSupportedBrowser browser,
                                                    const BrowserClickPtr& step, BrowserElementHandlePtr handle) {
    if (isAborted) return Promise<void>::rejected(Failure::of(MacroAbortedError{}));
    auto* request = error.as<BrowserRequestError>();
    if (!request) return Promise<void>::rejected(error);
    switch (request->error) {
    case BrowserRequestErrorType::requestNotAcked:
        return Promise<void>::rejected(unresolvable(Localizer::fill(
            localized("the %@ Extension doesn't seem to be working - double check that its installed and then try running this macro again."),
            applicationOf(browser).localizedName)));
    case BrowserRequestErrorType::tabNotOpen: {
        const std::string host(step->tabURL().host());
        if (host.empty()) return Promise<void>::rejected(unresolvable(localized("the tab of this step isn't open.")));
        return askUser(UserResolvableError{resolvable::TabNotOpen{host}}, step)
            .then(main_, [this, step, handle](const UserResolvableErrorResolution&) {
                return performBrowserClick(step, handle, std::nullopt);
            });
    }
    case BrowserRequestErrorType::noMatchingNodesFound:
        return askUser(UserResolvableError{resolvable::NoMatchingBrowserNodesFound{}}, step)
            .then(main_, [](const UserResolvableErrorResolution&) {
                return Promise<void>::rejected(Failure::of(MacroAbortedError{}));
            });
    case BrowserRequestErrorType::cannotUniquelyIdentifyNeighboringElement: break;
    }
    const auto& strategy = step->browserClickTargetStrategy();
    if (auto* neighbor = std::get_if<BrowserClickTargetStrategy::NeighborRelative>(&strategy.kind); neighbor && neighbor->neighbor.handle)
        return Promise<void>::rejected(unresolvable(
            localized("couldn't uniquely identify \"" + neighbor->neighbor.handle->elementDescription(false, false) + "\".")));
    return Promise<void>::rejected(unresolvable(localized("couldn't uniquely identify the element.")));
}

Promise<void> MacroRunner::recoverSiblingHandlesError(const Failure& error, const BrowserClickPtr& step) {
    auto* request = error.as<BrowserRequestError>();
    if (!request) return Promise<void>::rejected(error);
    const std::string name = applicationOf(services_.currentBrowser()).localizedName;
    switch (request->error) {
    case BrowserRequestErrorType::requestNotAcked:
        return Promise<void>::rejected(unresolvable(Localizer::fill(
            localized("the %@ Extension was disconnected. Refresh the page in %@ and run this macro again."), name, name)));
    case BrowserRequestErrorType::tabNotOpen: {
        const std::string host(step->tabURL().host());
        if (host.empty()) return Promise<void>::rejected(unresolvable(localized("the tab of this step isn't open.")));
        return askUser(UserResolvableError{resolvable::TabNotOpen{host}}, step)
            .then(main_, [this, step](const UserResolvableErrorResolution&) {
                return executeBrowserClickAction(step, std::nullopt);
            });
    }
    case BrowserRequestErrorType::noMatchingNodesFound:
        return Promise<void>::rejected(unresolvable(localized("couldn't find that element in the browser.")));
    case BrowserRequestErrorType::cannotUniquelyIdentifyNeighboringElement: break;
    }
    // Worded as for a single click.
    return recoverBrowserClickError(error, services_.currentBrowser(), step, nullptr);
}

Promise<void> MacroRunner::executeIterableBrowserClick(const BrowserClickPtr& step, std::vector<BrowserElementHandlePtr> handles,
                                                       std::int64_t index) {
    if (isAborted) return Promise<void>::rejected(Failure::of(MacroAbortedError{}));
    auto nested = step->nestedActions();
    const auto count = static_cast<std::int64_t>(handles.size());
    if (!nested || index < 0 || index >= count) return Promise<void>::fulfilled();
    if (index < step->numPrefixItemsToSkip()) return executeIterableBrowserClick(step, std::move(handles), index + 1);
    if (index >= count - std::min(step->numSuffixItemsToSkip(), count)) return Promise<void>::fulfilled();
    auto handle = handles[static_cast<std::size_t>(index)];
    return waitBeforeAction(step, false, handle)
        .then(main_, [this] { return waitWhilePaused(); })
        .then(main_, [this, step, handle, index] { return performBrowserClick(step, handle, index); })
        .then(main_,
              [this, nested = *nested]() -> Promise<void> {
                  // The nested steps get a level of their own, so every published path names a real step.
                  if (nested.empty()) return Promise<void>::fulfilled();
                  currentActionIndexPath.modify([](auto& path) { path.push_back(0); });
                  return executeActions(nested, 0).then(main_, [this] {
                      currentActionIndexPath.modify([](auto& path) {
                          if (!path.empty()) path.pop_back();
                      });
                  });
              })
        .then(main_, [this, step, handles = std::move(handles), index] {
            return executeIterableBrowserClick(step, handles, index + 1);
        });
}

Promise<void> MacroRunner::executeNewTabNavigationAction(const std::shared_ptr<NewTabNavigationAction>& step) {
    const auto browser = services_.currentBrowser();
    AccessibilityApp app = applicationOf(browser);
    return getRunningApplicationAndLaunchIfNecessary(app)
        .then(main_, [this](const platform::RunningApp& running) { return activateApplication(running); })
        .then(main_,
              [this, step] {
                  auto request = services_.browserRequests.requestNewTabNavigation(services_.currentBrowser(), *step);
                  return abortable(request.response, request.cancel);
              })
        .then(main_,
              [this](const NewTabNavigationResponse&) {
                  auto request = services_.browserRequests.requestCurrentTabInfo(services_.currentBrowser());
                  return abortable(request.response, request.cancel);
              })
        .then(main_, [this](const CurrentTabResponse& tab) { tabIDToUnconsumedLoadCountMap[tab.tabID] = 0; })
        .recover(main_, [this](const Failure& failure) -> Promise<void> {
            auto* request = failure.as<BrowserRequestError>();
            if (!request || request->error != BrowserRequestErrorType::requestNotAcked) return Promise<void>::rejected(failure);
            return Promise<void>::rejected(unresolvable(Localizer::fill(
                localized("the %@ Extension doesn't seem to be working - double check that its installed and then try running this macro again."),
                applicationOf(services_.currentBrowser()).localizedName)));
        });
}

Promise<void> MacroRunner::raiseWindowAndMovePointer(const BrowserClickAction& step, std::optional<AXElement> window) {
    if (!window) return Promise<void>::fulfilled();
    auto frame = AXUIElement::rectAttribute(services_.accessibility, *window, "AXFrame");
    if (!frame) return Promise<void>::fulfilled();
    (void)services_.accessibility.performAction(*window, "AXRaise");
    const Point at{frame->minX() + step.windowRelativeLocation().x, frame->minY() + step.windowRelativeLocation().y};
    return postEvents({platform::SynthEvent{.type = platform::SynthType::mouseMoved, .location = at}}, 10)
        .then(main_, [this] { return pause(100ms); });
}

std::expected<Point, Failure> MacroRunner::screenPointForPagePoint(Point pagePoint) {
    auto& tree = services_.accessibility;
    auto role = [&](const AXElement& e) { return AXUIElement::stringAttribute(tree, e, "AXRole"); };
    auto offset = [&](const Rect& frame) { return Point{frame.minX() + pagePoint.x, frame.minY() + pagePoint.y}; };
    if (services_.currentBrowser() == ExtensionSupportedBrowser::chrome) {
        auto lost = [this] {
            return std::unexpected(unresolvable(localized("Quillory couldn't find Chrome. Try running this macro again.")));
        };
        auto chrome = runningApplicationNamed(services_.workspace.runningApplications(), "Google Chrome");
        if (!chrome) return std::unexpected(unresolvable(localized("Chrome isn't open.")));
        auto windows = windowsExcludingFindBars(tree, AXUIElement::windows(tree, tree.application(chrome->pid)));
        if (windows.empty()) return lost();
        auto windowFrame = AXUIElement::rectAttribute(tree, windows.front(), "AXFrame");
        if (!windowFrame) return lost();
        std::optional<AXElement> content;
        if (auto kids = AXUIElement::children(tree, windows.front())) {
            auto group = std::find_if(kids->rbegin(), kids->rend(), [&](const AXElement& e) { return role(e) == "AXGroup"; });
            if (group != kids->rend())
                if (auto inner = AXUIElement::children(tree, *group)) {
                    auto web = std::find_if(inner->rbegin(), inner->rend(), [&](const AXElement& e) { return role(e) == "AXWebArea"; });
                    if (web != inner->rend()) content = *web;
                }
        }
        if (!content) content = services_.elementAtPoint.elementAtPoint(std::nullopt, false, {windowFrame->midX(), windowFrame->midY()});
        if (!content) return lost();
        auto frame = AXUIElement::rectAttribute(tree, *content, "AXFrame");
        if (!frame) return lost();
        return offset(*frame);
    }
    auto lost = [this] {
        return std::unexpected(unresolvable(localized("Quillory couldn't find Firefox. Try running this macro again.")));
    };
    auto firefox = runningAppWithBundleIdentifier("org.mozilla.firefox");
    if (!firefox) return std::unexpected(unresolvable(localized("Firefox isn't open.")));
    auto windows = AXUIElement::windows(tree, tree.application(firefox->pid));
    if (windows.empty()) return lost();
    auto kids = AXUIElement::children(tree, windows.front());
    if (!kids || kids->empty()) return lost();
    auto group = std::find_if(kids->begin(), kids->end(), [&](const AXElement& e) { return role(e) == "AXGroup"; });
    if (group == kids->end()) return lost();
    auto inner = AXUIElement::children(tree, *group);
    if (!inner) return lost();
    std::vector<std::pair<AXElement, std::optional<Rect>>> groups;
    for (auto& child : *inner) {
        if (role(child) != "AXGroup") continue;
        auto subrole = AXUIElement::stringAttribute(tree, child, "AXSubrole");
        if (subrole && *subrole == "AXApplicationAlert") continue;
        groups.push_back({child, AXUIElement::rectAttribute(tree, child, "AXFrame")});
    }
    // Lowest first: the page lies below the toolbars.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.second && b.second && a.second->minY() > b.second->minY();
    });
    if (groups.empty() || !groups.front().second) return lost();
    return offset(*groups.front().second);
}

} // namespace quillory

namespace quillory {

Promise<void> MacroRunner::executeBrowserMenuItemClickAction(const BrowserMenuItemClickAction& step) {
    const auto path = step.menuItemPath();
    return findBrowserSelectMenu()
        .then(main_, [this, path](const AXElement& found) { return clickMenuItemPath(path, menuForSelectElement(found), 0, 1, {}); })
        .recover(main_, [this](const Failure& failure) -> Promise<void> {
            auto* request = failure.as<BrowserRequestError>();
            if (!request || request->error != BrowserRequestErrorType::noMatchingNodesFound) return Promise<void>::rejected(failure);
            return Promise<void>::rejected(Failure::of(UnresolvableError{localized("couldn't find an open dropdown menu."), true}));
        });
}

Promise<AXElement> MacroRunner::findBrowserSelectMenu() {
    if (auto menu = findOpenMenuNearPointer()) return Promise<AXElement>::fulfilled(*menu);
    auto request = services_.browserRequests.requestFocusedSelectBounds(services_.currentBrowser());
    return abortable(request.response, request.cancel)
        .then(main_,
              [this](const ElementBoundsResponse& bounds) -> Promise<AXElement> {
                  auto point = screenPointForPagePoint({bounds.elementBounds.midX(), bounds.elementBounds.midY()});
                  if (!point) return Promise<AXElement>::rejected(point.error());
                  auto element = services_.elementAtPoint.elementAtPoint(std::nullopt, false, *point);
                  if (!element)
                      return Promise<AXElement>::rejected(
                          Failure::of(UnresolvableError{localized("couldn't find an open dropdown menu."), true}));
                  return Promise<AXElement>::fulfilled(*element);
              })
        .recover(main_, [this](const Failure& failure) -> Promise<AXElement> {
            auto* error = failure.as<BrowserRequestError>();
            if (!error || error->error != BrowserRequestErrorType::requestNotAcked) return Promise<AXElement>::rejected(failure);
            const std::string name = applicationOf(services_.currentBrowser()).localizedName;
            return Promise<AXElement>::rejected(Failure::of(UnresolvableError{
                Localizer::fill(localized("the %@ Extension was disconnected. Refresh the page in %@ and run this macro again."),
                                name, name),
                true}));
        });
}

AXElement MacroRunner::menuForSelectElement(const AXElement& element) {
    auto& tree = services_.accessibility;
    if (AXUIElement::stringAttribute(tree, element, "AXRole") == "AXMenuItem")
        if (auto parent = AXUIElement::parent(tree, element)) return *parent;
    return element;
}

} // namespace quillory
