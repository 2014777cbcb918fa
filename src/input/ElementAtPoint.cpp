#include "input/ElementAtPoint.h"

#include "elements/EventTexts.h"
#include "input/AXUIElementSearch.h"
#include "input/ScreenGeometry.h"

#include <algorithm>

namespace quillory::AXUIElement {

AXElement deepestElement(AccessibilityTree& tree, const AXElement& element, int depth, Point point) {
    AXElement current = element;
    for (; depth >= 1; --depth) {
        auto kids = children(tree, current);
        if (!kids || kids->empty()) break;
        struct Framed {
            AXElement child;
            Rect frame;
        };
        std::vector<Framed> framed;
        for (auto& child : *kids)
            if (auto frame = rectAttribute(tree, child, "AXFrame")) framed.push_back({child, *frame});
        std::stable_sort(framed.begin(), framed.end(), [](const Framed& a, const Framed& b) {
            return a.frame.size.width * a.frame.size.height < b.frame.size.width * b.frame.size.height;
        });
        auto hit = std::find_if(framed.begin(), framed.end(), [&](const Framed& f) { return f.frame.contains(point); });
        if (hit == framed.end()) break;
        current = hit->child;
    }
    return current;
}

namespace {

constexpr std::size_t maximumHitRefinementChildren = 64;

bool holds(AccessibilityTree& tree, const AXElement& element, Point point) {
    auto frame = rectAttribute(tree, element, "AXFrame");
    return frame && frame->contains(point);
}

// The smallest of the first children whose frame holds the point; none when none does.
std::optional<AXElement> smallestChildAt(AccessibilityTree& tree, const AXElement& element, Point point) {
    auto kids = children(tree, element);
    if (!kids) return std::nullopt;
    std::optional<AXElement> best;
    double bestArea = 0;
    for (std::size_t i = 0; i < kids->size() && i < maximumHitRefinementChildren; ++i)
        if (auto frame = rectAttribute(tree, (*kids)[i], "AXFrame"); frame && frame->contains(point)) {
            const double area = frame->size.width * frame->size.height;
            if (!best || area < bestArea) best = (*kids)[i], bestArea = area;
        }
    return best;
}

} // namespace

AXElement settledHit(AccessibilityTree& tree, const AXElement& hit, Point point) {
    AXElement current = hit;
    // GTK answers a page tab's point with the tab's page, which lies elsewhere or is hidden.
    for (std::size_t steps = 0; !holds(tree, current, point); ++steps) {
        auto above = parent(tree, current);
        if (!above || steps >= platform::maximumTreeWalkSteps || role(tree, *above) == AccessibilityRole::application) return hit;
        current = *above;
    }
    const auto axRole = stringAttribute(tree, current, "AXRole");
    if (axRole == "AXTabGroup") {
        // The controls of the page shown are below its tab, outside the tab's frame.
        if (auto tabs = children(tree, current))
            for (std::size_t i = 0; i < tabs->size() && i < maximumHitRefinementChildren; ++i)
                if (auto page = smallestChildAt(tree, (*tabs)[i], point))
                    return deepestElement(tree, *page, int(platform::maximumTreeWalkSteps), point);
    } else if (isListRole(accessibilityRoleOfAXRole(axRole))) {
        // A list answers for its own column headers.
        if (auto header = smallestChildAt(tree, current, point)) return *header;
    }
    return current;
}

} // namespace quillory::AXUIElement

namespace quillory {

using platform::AXElement;

ElementAtPoint::ElementAtPoint(ElementAtPointServices services) : services_(std::move(services)) {}

AXElement ElementAtPoint::systemWideElement() {
    std::call_once(systemWideOnce_, [&] { systemWide_ = services_.tree.systemWide(); });
    return systemWide_;
}

std::optional<AXElement> ElementAtPoint::elementAtPoint(std::optional<AXElement> application, bool skipOwnWindow, Point point) {
    auto& tree = services_.tree;
    const double primaryHeight = NSScreen::primary(services_.screens).frame.size.height;
    if (skipOwnWindow && services_.mainWindowFrame)
        if (auto own = services_.mainWindowFrame(); own && own->contains({point.x, primaryHeight - point.y - 1}))
            return std::nullopt;
    auto found = tree.elementAtPosition(application ? *application : systemWideElement(), point);
    if (found && *found) found = AXUIElement::settledHit(tree, *found, point);
    if (found && *found) {
        auto owner = AXUIElement::app(tree, services_.workspace, *found);
        const std::string bundleId = owner ? owner->bundleIdentifier : std::string();
        auto targets = services_.enhancedAXTargetBundleIdentifiers ? services_.enhancedAXTargetBundleIdentifiers()
                                                                     : std::vector<std::string>{};
        if (std::find(targets.begin(), targets.end(), bundleId) != targets.end())
            return AXUIElement::deepestElement(tree, *found, enhancedTargetSearchDepth, point);
        return *found;
    }
    return windowAtPoint(point, found ? platform::AXError::noValue : found.error());
}

std::optional<AXElement> ElementAtPoint::windowAtPoint(Point point, platform::AXError queryError) {
    auto& tree = services_.tree;
    std::optional<platform::Pid> owner;
    if (auto onScreen = services_.windowList.onScreenWindows())
        for (auto& entry : *onScreen)
            if (entry.bounds.contains(point)) {
                owner = entry.ownerPid;
                break;
            }
    if (!owner) {
        services_.log.log("Error finding window containing point: " + decimalDescription(point), false);
        return std::nullopt;
    }
    for (auto& window : AXUIElement::descendants(tree, tree.application(*owner), AccessibilityRole::window,
                                                 ListAncestorRoleType::unknown()))
        if (auto frame = AXUIElement::rectAttribute(tree, window, "AXFrame"); frame && frame->contains(point)) return window;
    services_.log.log("Error getting element under cursor: " + std::string(platform::name(queryError)), false);
    return std::nullopt;
}

} // namespace quillory
