#include "runner/MacroRunner.h"

#include "actions/DockItemClickAction.h"
#include "core/Localizer.h"
#include "input/AXUIElement.h"
#include "input/AXUIElementSearch.h"
#include "input/Dock.h"
#include "input/ScreenGeometry.h"

namespace quillory {

using namespace std::chrono_literals;

Promise<void> MacroRunner::clickDockItem(const DockItemClickAction& step) {
    auto& tree = services_.accessibility;
    const auto& path = step.dockItemPath();
    if (path.empty()) return Promise<void>::rejected(unresolvable(localized("couldn't find the item you were looking for.")));
    std::optional<std::vector<AXElement>> items;
    for (auto& app : services_.workspace.runningApplications()) {
        if (app.bundleId != "com.apple.dock") continue;
        if (auto children = AXUIElement::children(tree, tree.application(app.pid)); children && !children->empty())
            items = AXUIElement::children(tree, children->front());
        break;
    }
    std::optional<AXElement> item;
    if (items) item = findDockItem(*items, step);
    if (!item)
        return Promise<void>::rejected(
            unresolvable(Localizer::fill(localized("couldn't find a Dock item named %@."), path.front())));
    std::vector<std::string> nested(path.begin() + 1, path.end());
    return revealDockIfHidden().then(main_, [this, item = *item, nested]() -> Promise<void> {
        auto events = clickEventsAtElementCentre(services_.accessibility, item);
        if (!events)
            return Promise<void>::rejected(
                unresolvable(localized("couldn't find the item you were looking for.")));
        return postEvents(*events, 10).then(main_, [this, nested, item] { return clickNestedDockItems(nested, item); });
    });
}

std::optional<AXElement> MacroRunner::findDockItem(const std::vector<AXElement>& items, const DockItemClickAction& step) {
    if (step.dockItemPath().empty()) return std::nullopt;
    return firstElementWithAttributeValue(services_.accessibility, items, step.dockItemPath().front(), "AXTitle");
}

Promise<void> MacroRunner::revealDockIfHidden() {
    Dock dock{{services_.workspace, services_.accessibility, services_.screens, services_.log}};
    if (!dock.isAutohidden()) return Promise<void>::fulfilled();
    auto screen = dock.screen();
    if (!screen) return Promise<void>::fulfilled();
    const Rect r = NSScreen::flippedFrame(services_.screens, *screen);
    Point at;
    switch (dock.orientation()) {
    case Dock::Orientation::bottom: at = {r.midX(), r.maxY() - 1}; break;
    case Dock::Orientation::left: at = {r.minX(), r.midY()}; break;
    case Dock::Orientation::right: at = {r.maxX() - 1, r.midY()}; break;
    }
    return postEvents({platform::SynthEvent{.type = platform::SynthType::mouseMoved, .location = at, .button = 0}}, 10)
        .then(main_, [this] { return pause(500ms); });
}

Promise<void> MacroRunner::clickNestedDockItems(std::vector<std::string> names, const AXElement& dockItem) {
    auto& tree = services_.accessibility;
    if (names.empty()) return Promise<void>::fulfilled();
    auto images = AXUIElement::descendants(tree, dockItem, AccessibilityRole::image, ListAncestorRoleType::unknown());
    if (images.empty())
        return Promise<void>::rejected(unresolvable(localized("couldn't find the item you were looking for.")));
    auto image = firstElementWithAttributeValue(tree, images, names.front(), "AXDescription");
    if (!image)
        return Promise<void>::rejected(
            unresolvable(Localizer::fill(localized("couldn't find the nested dock item %@."), names.front())));
    auto frame = AXUIElement::rectAttribute(tree, *image, "AXFrame");
    if (!frame)
        return Promise<void>::rejected(
            unresolvable(Localizer::fill(localized("couldn't find the nested dock item %@."), names.front())));
    auto events = multiClickEvents(1, 1, 0, {}, {frame->midX(), frame->midY()});
    names.erase(names.begin());
    return pause(500ms)
        .then(main_, [this, events] { return postEvents(events, 10); })
        .then(main_, [this, names, dockItem] { return clickNestedDockItems(names, dockItem); });
}

} // namespace quillory
