#include "input/WindowIdentification.h"

#include "input/AXUIElementSearch.h"
#include "model/Localized.h"
#include "errors/RunErrors.h"

#include <algorithm>
#include <cmath>

namespace quillory::NSRunningApplication {

std::optional<platform::RunningApp> runningApplication(platform::Workspace& workspace, std::string_view withBundleIdentifier) {
    // Among the applications with windows only: one without any cannot be activated or driven.
    return workspace.Workspace::runningProgram(withBundleIdentifier);
}

} // namespace quillory::NSRunningApplication

namespace quillory::AXUIElement {

std::optional<AXElement> window(AccessibilityTree& tree, const AXElement& element) {
    return ancestor(tree, element, AccessibilityRole::window);
}

std::vector<std::int64_t> matchingWindowNumbers(AccessibilityTree& tree, const platform::WindowList& windowList,
                                                const AXElement& window) {
    const platform::Pid pid = tree.pid(window).value_or(0);
    auto frame = rectAttribute(tree, window, "AXFrame");
    if (!frame) return {};
    auto onScreen = windowList.onScreenWindows();
    if (!onScreen) return {};
    struct Candidate {
        std::int64_t number;
        double distance;
    };
    std::vector<Candidate> candidates;
    for (auto& entry : *onScreen) {
        if (entry.ownerPid != pid) continue;
        if (entry.bounds.size.width != frame->size.width || entry.bounds.size.height != frame->size.height) continue;
        candidates.push_back({entry.number, std::hypot(entry.bounds.origin.x - frame->origin.x, entry.bounds.origin.y - frame->origin.y)});
    }
    if (candidates.empty()) return {};
    std::stable_sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
    std::vector<std::int64_t> numbers;
    for (auto& c : candidates)
        if (c.distance == candidates.front().distance) numbers.push_back(c.number);
    return numbers;
}

std::optional<AccessibilityWindow> accessibilityWindow(AccessibilityTree& tree, const platform::WindowList& windowList,
                                                       const AXElement& element) {
    auto found = window(tree, element);
    if (!found) return std::nullopt;
    auto numbers = matchingWindowNumbers(tree, windowList, *found);
    if (numbers.empty()) return std::nullopt;
    auto frame = rectAttribute(tree, *found, "AXFrame");
    if (!frame) return std::nullopt;
    return AccessibilityWindow{stringAttribute(tree, *found, "AXTitle"), stringAttribute(tree, *found, "AXDocument"), *frame,
                               numbers.front()};
}

} // namespace quillory::AXUIElement

namespace quillory {

namespace {
constexpr std::string_view chromeBundleIdentifier = "com.google.Chrome";
constexpr std::string_view firefoxBundleIdentifier = "org.mozilla.firefox";
constexpr std::string_view findBarTitlePrefix = "Find in page";
constexpr double findBarHeightLimit = 100;

} // namespace

std::vector<platform::AXElement> windowsExcludingFindBars(platform::AccessibilityTree& tree,
                                                          const std::vector<platform::AXElement>& windows) {
    std::vector<platform::AXElement> kept;
    for (auto& w : windows) {
        auto title = AXUIElement::stringAttribute(tree, w, "AXTitle");
        auto frame = AXUIElement::rectAttribute(tree, w, "AXFrame");
        if (title && frame && (title->starts_with(findBarTitlePrefix) || frame->size.height < findBarHeightLimit)) continue;
        kept.push_back(w);
    }
    return kept;
}

std::expected<platform::AXElement, Failure> findTargetWindow(platform::AccessibilityTree& tree, platform::Workspace& workspace,
                                                             const AccessibilityWindow& window, std::string_view appName,
                                                             std::string_view bundleIdentifier) {
    auto running = NSRunningApplication::runningApplication(workspace, bundleIdentifier);
    if (!running)
        return std::unexpected(unresolvable(Localizer::fill(localized("%@ isn't open.", "Application not open error"), appName)));
    const platform::AXElement application = tree.application(running->pid);
    auto windows = AXUIElement::windows(tree, application);
    if (bundleIdentifier == chromeBundleIdentifier) windows = windowsExcludingFindBars(tree, windows);
    if (appName == "Finder")
        std::erase_if(windows, [&](const platform::AXElement& w) { return !AXUIElement::stringAttribute(tree, w, "AXTitle"); });
    if (windows.size() == 1) return windows.front();
    std::optional<platform::AXElement> matched;
    std::size_t matches = 0;
    for (auto& w : windows)
        if (AXUIElement::stringAttribute(tree, w, "AXTitle") == window.title &&
            AXUIElement::stringAttribute(tree, w, "AXDocument") == window.document) {
            matched = w;
            ++matches;
        }
    if (matches == 1) return *matched;
    if (windows.empty()) return std::unexpected(unresolvable(localized("there are no open windows.", "No open windows error")));
    if (bundleIdentifier == chromeBundleIdentifier || bundleIdentifier == firefoxBundleIdentifier)
        if (auto focused = AXUIElement::focusedWindow(tree, application)) return *focused;
    for (auto& w : windows)
        if (AXUIElement::boolAttribute(tree, w, "AXMain") == true) return w;
    return std::unexpected(Failure::of(UserResolvableError{resolvable::WindowIdentificationError{windows}}));
}

} // namespace quillory
