#include "runner/MacroRunner.h"

#include "actions/MenuBarItemSelectAction.h"
#include "actions/MenuItemClickAction.h"
#include "elements/ToggleableWordPair.h"
#include "elements/TopLevelMenuBarItemHandle.h"
#include "input/AXUIElement.h"
#include "input/AXUIElementSearch.h"
#include "input/ScreenGeometry.h"
#include "input/WindowIdentification.h"

#include <algorithm>

namespace quillory {

using namespace std::chrono_literals;

namespace {

std::optional<AXElement> menuAncestor(platform::AccessibilityTree& tree, const AXElement& element) {
    return AXUIElement::ancestor(tree, element, AccessibilityRole::menu);
}

} // namespace

Promise<void> MacroRunner::executeMenuBarItemSelectAction(const MenuBarItemSelectAction& step) {
    auto& tree = services_.accessibility;
    const auto& handle = step.topLevelMenuBarItemHandle();
    std::optional<AXElement> item;
    if (!handle.isExtra) {
        auto frontmost = services_.workspace.frontmostApplication();
        if (!frontmost) return Promise<void>::rejected(unresolvable(localized("there isn't an active app.")));
        if (handle.attributeIdentifier)
            if (auto bar = AXUIElement::menuBar(tree, tree.application(frontmost->pid)))
                if (auto titles = AXUIElement::children(tree, *bar))
                    item = firstElementWithAttributeValue(tree, *titles, handle.attributeIdentifier->value, "AXTitle");
    } else if (auto app = step.app()) {
        if (auto running = runningAppWithBundleIdentifier(app->bundleIdentifier))
            if (auto bar = AXUIElement::extrasMenuBar(tree, tree.application(running->pid)))
                if (auto extras = AXUIElement::children(tree, *bar))
                    item = matchingMenuExtra(*extras, handle, app->bundleIdentifier);
    }
    std::optional<Rect> frame;
    if (item) frame = AXUIElement::rectAttribute(tree, *item, "AXFrame");
    if (!frame) return Promise<void>::rejected(unresolvable(localized("couldn't find the menu bar item.")));
    const SynthesizedEvents itemClick = mouseClickEvents(0, 1, step.activeModifiers(), {frame->midX(), frame->midY()});
    const auto path = step.menuItemPath();
    std::vector<std::vector<std::string>> levels;
    for (auto& title : path) levels.push_back({title});
    if (!path.empty() && step.clickTargetStrategy() == MenuItemClickTargetStrategy::toggleableWordSuffix) {
        auto pair = toggleableWordPair(path.back());
        if (!pair) return Promise<void>::rejected(unresolvable(localized("couldn't find the menu bar item.")));
        const std::string rest = textAfterToggleableWord(*pair, path.back());
        levels.back() = {pair->first + rest, pair->second + rest};
    }
    return postEvents(itemClick, 10).then(main_, [this, path, levels, frame = *frame, itemClick]() -> Promise<void> {
        if (path.empty()) return Promise<void>::fulfilled();
        return pause(100ms)
            .then(main_, [this, frame, itemClick] { return waitForMenuBelowItem(frame, itemClick); })
            .then(main_, [this, levels](const AXElement& menu) {
                return findMenuItemPathElements(levels, menu, 0, 1, {});
            });
    });
}

Promise<AXElement> MacroRunner::waitForMenuBelowItem(const Rect& itemFrame, const SynthesizedEvents& itemClick) {
    const Point probe{itemFrame.midX(), itemFrame.midY() + itemFrame.size.height};
    auto look = [this, probe]() -> std::optional<AXElement> {
        auto element = services_.elementAtPoint.elementAtPoint(std::nullopt, false, probe);
        return element ? menuAncestor(services_.accessibility, *element) : std::nullopt;
    };
    if (auto menu = look()) return Promise<AXElement>::fulfilled(*menu);
    return postEvents(itemClick, 10)
        .then(main_, [this, itemClick] { return postEvents(itemClick, 10); })
        .then(main_, [this, look] { return pollForMenu(look, 10); });
}

Promise<AXElement> MacroRunner::pollForMenu(std::function<std::optional<AXElement>()> look, int attempts) {
    auto poll = std::make_shared<std::function<Promise<AXElement>(int)>>();
    *poll = [this, look = std::move(look), weak = std::weak_ptr(poll)](int attemptsLeft) -> Promise<AXElement> {
        if (auto menu = look()) return Promise<AXElement>::fulfilled(*menu);
        auto self = weak.lock();
        if (attemptsLeft <= 0 || !self) return Promise<AXElement>::rejected(unresolvable(localized("couldn't find the menu.")));
        return pause(50ms).then(main_, [self, attemptsLeft] { return (*self)(attemptsLeft - 1); });
    };
    return (*poll)(attempts).ensure(main_, [poll] {});
}

std::optional<AXElement> MacroRunner::matchingMenuExtra(const std::vector<AXElement>& extras,
                                                        const TopLevelMenuBarItemHandle& handle,
                                                        std::string_view bundleIdentifier) {
    auto& tree = services_.accessibility;
    static constexpr std::string_view notificationCenter = "Notification Center";
    const auto& wanted = handle.attributeIdentifier;
    for (auto& extra : extras) {
        if (wanted && !wanted->value.empty()) {
            auto identifying = AXUIElement::identifyingAttribute(tree, extra);
            if (!identifying || identifying->first == "AXRoleDescription") continue;
            // Its title carries a changing suffix (the date and time).
            if (wanted->attribute == "AXTitle" && wanted->value.starts_with(notificationCenter) &&
                identifying->first == "AXTitle" && identifying->second.starts_with(notificationCenter))
                return extra;
            if (identifying->first == wanted->attribute && identifying->second == wanted->value) return extra;
        } else if (auto app = AXUIElement::app(tree, services_.workspace, extra); app && app->bundleIdentifier == bundleIdentifier) {
            return extra;
        }
    }
    return std::nullopt;
}

Promise<void> MacroRunner::executeMenuItemClickAction(const MenuItemClickAction& step) {
    const auto path = step.menuItemPath();
    const std::int64_t button = step.buttonNumber(), clicks = step.clickNumberState();
    const ModifierSet modifiers = step.activeModifiers();
    // A menu the previous step opened may not be on the screen yet: a toolkit maps its pop-up after the click,
    // and a busy one up to a second later.
    return pause(10ms)
        .then(main_, [this] { return pollForMenu([this] { return findOpenMenuNearPointer(); }, 20); })
        .then(main_, [this, path, button, clicks, modifiers](const AXElement& menu) {
            return clickMenuItemPath(path, menu, button, clicks, modifiers);
        });
}

std::optional<AXElement> MacroRunner::findOpenMenuNearPointer() {
    auto& tree = services_.accessibility;
    for (Point offset : {Point{10, 10}, Point{1, 0}, Point{-1, 0}, Point{0, 50}}) {
        const Point pointer = flippedScreenPoint(services_.screens, services_.inputState);
        auto element = services_.elementAtPoint.elementAtPoint(std::nullopt, false, {pointer.x + offset.x, pointer.y + offset.y});
        if (!element) continue;
        if (AXUIElement::stringAttribute(tree, *element, "AXRole") == "AXMenuItem") element = menuAncestor(tree, *element);
        if (element && AXUIElement::stringAttribute(tree, *element, "AXRole") == "AXMenu") return element;
    }
    return std::nullopt;
}

Promise<void> MacroRunner::scrollMenuItemIntoView(const AXElement& item, const FrameBox& frame) {
    auto& tree = services_.accessibility;
    auto menu = AXUIElement::parent(tree, item);
    if (!menu || AXUIElement::stringAttribute(tree, *menu, "AXRole") != "AXMenu") return Promise<void>::fulfilled();
    auto menuFrame = AXUIElement::rectAttribute(tree, *menu, "AXFrame");
    if (!menuFrame || menuFrame->contains({frame->midX(), frame->midY()})) return Promise<void>::fulfilled();
    return postEvents(scrollWheelEvents(0, menuFrame->minY() - frame->midY()), 10).then(main_, [this, item, frame] {
        if (auto moved = AXUIElement::rectAttribute(services_.accessibility, item, "AXFrame")) *frame = *moved;
    });
}

Promise<void> MacroRunner::clickMenuItemPath(const std::vector<std::string>& path, const AXElement& menu,
                                             std::int64_t button, std::int64_t clickCount, const ModifierSet& modifiers) {
    std::vector<std::vector<std::string>> levels;
    for (auto& title : path) levels.push_back({title});
    return findMenuItemPathElements(levels, menu, button, clickCount, modifiers);
}

Promise<void> MacroRunner::findMenuItemPathElements(const std::vector<std::vector<std::string>>& levels,
                                                    const AXElement& menu, std::int64_t button, std::int64_t clickCount,
                                                    const ModifierSet& modifiers) {
    auto& tree = services_.accessibility;
    if (levels.empty()) return Promise<void>::fulfilled();
    AXElement current = menu;
    std::vector<AXElement> found;
    bool lastFound = false;
    for (std::size_t level = 0; level < levels.size(); ++level) {
        auto kids = AXUIElement::children(tree, current);
        if (!kids) continue;
        const auto& titles = levels[level];
        for (auto& child : *kids) {
            if (!AXUIElement::rectAttribute(tree, child, "AXFrame")) continue;
            auto title = AXUIElement::stringAttribute(tree, child, "AXTitle");
            if (!title || std::find(titles.begin(), titles.end(), *title) == titles.end()) continue;
            found.push_back(child);
            if (level + 1 == levels.size()) lastFound = true;
            if (auto grandchildren = AXUIElement::children(tree, child))
                for (auto& grandchild : *grandchildren)
                    if (AXUIElement::stringAttribute(tree, grandchild, "AXRole") == "AXMenu") {
                        current = grandchild;
                        break;
                    }
            break;
        }
    }
    // A skipped middle level is tolerated; a missing last one would click something the step never chose.
    if (!lastFound) return Promise<void>::rejected(unresolvable(localized("couldn't find the menu item.")));
    return hoverAndClickMenuItems(std::move(found), button, clickCount, modifiers);
}

Promise<void> MacroRunner::hoverAndClickMenuItems(std::vector<AXElement> items, std::int64_t button, std::int64_t clickCount,
                                                  ModifierSet modifiers) {
    if (items.empty()) return Promise<void>::fulfilled();
    const AXElement item = items.front();
    items.erase(items.begin());
    auto frame = AXUIElement::rectAttribute(services_.accessibility, item, "AXFrame");
    if (!frame) return Promise<void>::rejected(unresolvable(localized("Quillory couldn't find the menu.")));
    auto box = std::make_shared<Rect>(*frame);
    const bool isLast = items.empty();
    return scrollMenuItemIntoView(item, box)
        .then(main_,
              [this, box] {
                  return postEvents({platform::SynthEvent{.type = platform::SynthType::mouseMoved,
                                                          .location = {box->midX(), box->midY()}}},
                                    10);
              })
        .then(main_, [this] { return pause(100ms); })
        .then(main_,
              [this, box, isLast, button, clickCount, modifiers] {
                  if (!isLast) return pause(500ms);
                  return postEvents(mouseClickEvents(button, clickCount, modifiers, {box->midX(), box->midY()}), 10);
              })
        .then(main_, [this, items = std::move(items), button, clickCount, modifiers] {
            return hoverAndClickMenuItems(items, button, clickCount, modifiers);
        });
}

} // namespace quillory
