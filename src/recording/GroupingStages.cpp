// Stages 7 to 9: the events of one gesture grouped, each group replaced by the events that stand for it, and
// the browser clicks that a later press of the same multi-click supersedes taken out.

#include "browser/BrowserClickEvents.h"
#include "browser/BrowserKeystrokeEvent.h"
#include "browser/BrowserPageEvents.h"
#include "core/Saturating.h"
#include "input/AXNotificationEvent.h"
#include "input/ClickSystemEvent.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/SystemEvent.h"
#include "model/LogSink.h"
#include "recording/EventReducer.h"

#include <algorithm>
#include <cmath>

namespace quillory::EventReducer {

namespace {

constexpr std::int64_t continuedClickLimit = 499;
constexpr std::int64_t notificationLimit = 300;
constexpr std::int64_t twinGap = 2000;
constexpr double twinClickDistance = 2.0;
// The browser's report of a press sits this close to the system's first mouse-down in the five-event case.
constexpr double sameScreenPointDistance = 1.4142135623730951;

const ClickSystemEvent* systemClick(const EventPtr& event) {
    return eventAs<ClickSystemEvent>(event);
}
bool isMouseDown(const ClickSystemEvent& click) {
    return mouseDownEventTypes.contains(click.eventType);
}
bool isMouseUp(const ClickSystemEvent& click) {
    return mouseUpEventTypes.contains(click.eventType);
}
bool isBrowserClick(const EventPtr& event) {
    return eventIs<BrowserClickEvent>(*event);
}
bool isClick(const EventPtr& event) {
    return systemClick(event) || isBrowserClick(event);
}
bool isKeystroke(const EventPtr& event) {
    return eventAs<KeystrokeSystemEvent>(event) || eventAs<BrowserKeystrokeEvent>(event);
}
bool isCommandTab(const EventPtr& event) {
    const auto* key = eventAs<KeystrokeSystemEvent>(event);
    return key && key->key == KeyboardKey::tab &&
           (key->activeModifiers == ModifierSet{Modifier::command} ||
            key->activeModifiers == ModifierSet{Modifier::command, Modifier::shift});
}
bool isWindowOrActivation(const EventPtr& event) {
    return eventAs<MainWindowChangedEvent>(event) || eventAs<ApplicationActivatedEvent>(event);
}
bool isMenuBarKind(const ClickSystemEvent& click) {
    return click.accessibilityData.as<AccessibilityDataType::MenuBarItem>() != nullptr;
}
const MenuBarItemAccessibilityData* menuBarRecord(const ClickSystemEvent& click) {
    const auto* item = click.accessibilityData.as<AccessibilityDataType::MenuBarItem>();
    return item && item->data ? &*item->data : nullptr;
}

template <class Test> bool all(const EventGroup& group, Test test) {
    return std::ranges::all_of(group, test);
}

// A click joins only a group of clicks, and nothing else joins one; so a group is all clicks when its first event
// is one. A keystroke joins only a group of keystrokes, and once a notification has joined no keystroke follows.
// Both tests so take constant time however long the group.
bool allClicks(const EventGroup& group) {
    return isClick(group.front());
}
bool allKeystrokes(const EventGroup& group) {
    return isKeystroke(group.front()) && isKeystroke(group.back());
}
template <class Test> bool any(const EventGroup& group, Test test) {
    return std::ranges::any_of(group, test);
}

std::int64_t distance(const Event& a, const Event& b) {
    return millisecondsBetween(a.timestamp(), b.timestamp());
}
double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The click that the activation it caused replaces: the first press as it was, marked as bringing its
// application to the front, without the neighbours and modifiers that belonged to the application before.
EventPtr activatingClick(const ClickSystemEvent& click) {
    auto copy = std::make_shared<ClickSystemEvent>(ClickSystemEvent::Fields{
        .eventType = click.eventType,
        .timestamp = click.time,
        .eventNumber = click.eventNumber,
        .clickNumberState = click.clickNumberState,
        .buttonNumber = click.buttonNumber,
        .app = click.app,
        .window = click.window,
        .offsetLocation = click.offsetLocation,
        .windowLocation = click.windowLocation,
        .absoluteLocation = click.absoluteLocation,
        .accessibilityData = click.accessibilityData,
        .neighboringElements = {},
    });
    copy->didActivateApp = true;
    return copy;
}

enum class Outcome { append, newGroup, drop };

Outcome groupMouseDown(ClickSystemEvent& click, const EventGroup& last, const EventPtr& previous) {
    const auto* previousClick = systemClick(previous);
    if (previousClick && previousClick->clickNumberState + 1 == click.clickNumberState &&
        distance(click, *previousClick) <= continuedClickLimit) {
        if (previousClick->buttonNumber == click.buttonNumber) return Outcome::append;
        // A press of another button starts its own count; the record keeps that for every later reduction.
        click.clickNumberState = 1;
        return Outcome::newGroup;
    }
    if (previousClick) {
        const auto* current = menuBarRecord(click);
        const auto* before = menuBarRecord(*previousClick);
        if (current && current->menuItemPath.empty() && before && !before->menuItemPath.empty())
            return Outcome::newGroup;
        if (isMenuBarKind(click) != isMenuBarKind(*previousClick)) return Outcome::newGroup;
    }
    return allClicks(last) ? Outcome::append : Outcome::newGroup;
}

Outcome groupMouseUp(const EventPtr& previous) {
    if (isClick(previous)) return Outcome::append;
    if (eventAs<WindowMovedEvent>(previous) || eventAs<BrowserNavigationEvent>(previous)) return Outcome::drop;
    return Outcome::newGroup;
}

Outcome groupMainWindowChange(const Event& change, const EventGroup& last, const EventPtr& previous) {
    if (all(last, isCommandTab)) return Outcome::append;
    if (isWindowOrActivation(previous)) return Outcome::append;
    return distance(change, *previous) <= notificationLimit ? Outcome::drop : Outcome::newGroup;
}

Outcome groupBrowserKeystroke(const BrowserKeystrokeEvent& key, const EventGroup& last, const platform::NamedChord& paste) {
    if (key.keystrokeType == BrowserKeystrokeType::keyUp) return Outcome::drop;
    if (allKeystrokes(last)) return Outcome::append;
    if (key.keyString == paste.keyName && key.activeModifiers == modifiersFromEventFlags(paste.modifierFlags) && last.size() == 1 &&
        eventAs<PasteSystemEvent>(last.front()))
        return Outcome::append;
    return Outcome::newGroup;
}

} // namespace

void groupEvents(std::vector<EventGroup>& groups, const EventPtr& event, const platform::NamedChord& paste) {
    if (groups.empty()) {
        groups.push_back({event});
        return;
    }
    EventGroup& last = groups.back();
    const EventPtr& previous = last.back();

    Outcome outcome = Outcome::newGroup;
    if (auto* click = eventAs<ClickSystemEvent>(event)) {
        if (isMouseDown(*click))
            outcome = groupMouseDown(*click, last, previous);
        else if (isMouseUp(*click))
            outcome = groupMouseUp(previous);
    } else if (eventAs<MainWindowChangedEvent>(event)) {
        outcome = groupMainWindowChange(*event, last, previous);
    } else if (const auto* activation = eventAs<ApplicationActivatedEvent>(event)) {
        const auto* notification = eventAs<AXNotificationEvent>(previous);
        if (all(last, isCommandTab) ||
            (isWindowOrActivation(previous) && notification->app.bundleIdentifier == activation->app.bundleIdentifier))
            outcome = Outcome::append;
        else if (distance(*activation, *previous) > notificationLimit)
            outcome = Outcome::newGroup;
        else {
            const auto* press = last.size() == 1 ? systemClick(last.front()) : nullptr;
            if (press && isMouseDown(*press)) last = {activatingClick(*press)};
            outcome = Outcome::drop;
        }
    } else if (isBrowserClick(event)) {
        outcome = allClicks(last) ? Outcome::append : Outcome::newGroup;
    } else if (const auto* browserKey = eventAs<BrowserKeystrokeEvent>(event)) {
        outcome = groupBrowserKeystroke(*browserKey, last, paste);
    } else if (eventAs<KeystrokeSystemEvent>(event)) {
        outcome = allKeystrokes(last) ? Outcome::append : Outcome::newGroup;
    }

    switch (outcome) {
    case Outcome::append: last.push_back(event); break;
    case Outcome::newGroup: groups.push_back({event}); break;
    case Outcome::drop: break;
    }
}

namespace {

bool isSystemKind(const EventPtr& event) {
    return systemClick(event) || eventAs<KeystrokeSystemEvent>(event);
}

bool clickTwins(const EventPtr& system, const EventPtr& browser) {
    return distance(systemClick(system)->windowLocation, eventAs<BrowserClickEvent>(browser)->windowRelativeLocation) <=
           twinClickDistance;
}

std::vector<EventList> ungroup(const EventList& events, const std::function<bool(const EventPtr&, const EventPtr&)>& twins) {
    std::vector<EventList> subgroups(1);
    std::vector<bool> consumed(events.size(), false);
    const auto add = [&](const EventPtr& event) {
        EventList& last = subgroups.back();
        if (last.empty() || isSystemKind(last.back()) == isSystemKind(event))
            last.push_back(event);
        else
            subgroups.push_back({event});
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (consumed[i]) continue;
        const EventPtr& e = events[i];
        const bool system = isSystemKind(e);
        std::optional<std::size_t> twin;
        for (std::size_t j = i + 1; j < events.size(); ++j) {
            // Groups are in time order: past the gap no event of the other kind can follow within it, so the
            // search ends there whatever the kind, which keeps a long run without twins linear.
            if (distance(*e, *events[j]) > twinGap) break;
            if (consumed[j] || isSystemKind(events[j]) == system) continue;
            if (system ? twins(e, events[j]) : twins(events[j], e)) {
                twin = j;
                break;
            }
        }
        if (!twin) {
            add(e);
            continue;
        }
        consumed[*twin] = true;
        add(system ? events[*twin] : e);
    }
    return subgroups;
}

EventList flattened(const std::vector<EventList>& subgroups) {
    EventList events;
    for (const auto& subgroup : subgroups)
        events.insert(events.end(), subgroup.begin(), subgroup.end());
    return events;
}

std::string groupDescription(const EventGroup& group, const Services& services) {
    std::string text = "[";
    for (const auto& event : group) {
        if (text.size() > 1) text += ", ";
        text += event->description(services.locale);
    }
    return text + "]";
}

// Presses of one multi-click leave their last press, which carries the count; separate clicks stay apart.
EventList foldedMouseDowns(const EventGroup& group) {
    EventList kept;
    for (const auto& event : group) {
        const auto* click = systemClick(event);
        if (!isMouseDown(*click)) continue;
        if (!kept.empty() && systemClick(kept.back())->clickNumberState + 1 == click->clickNumberState)
            kept.back() = event;
        else
            kept.push_back(event);
    }
    return kept;
}

} // namespace

std::vector<EventList> ungroupUnrelatedClickEvents(const EventList& events, const Services& services) {
    if (!std::ranges::all_of(events, isClick)) {
        services.log.log("EventReducer.ungroupUnrelatedClickEvents expects an array of click events", false);
        return {events};
    }
    return ungroup(events, clickTwins);
}

std::vector<EventList> ungroupUnrelatedKeystrokeEvents(const EventList& events, const Services& services) {
    if (!std::ranges::all_of(events, isKeystroke)) {
        services.log.log("EventReducer.ungroupUnrelatedKeystrokeEvents expects an array of keystroke events", false);
        return {events};
    }
    return ungroup(events, [&](const EventPtr& system, const EventPtr& browser) {
        const auto* key = eventAs<BrowserKeystrokeEvent>(browser);
        return eventAs<KeystrokeSystemEvent>(system)->matches(key->keyString, key->activeModifiers,
                                                         services.keyboardLayout);
    });
}

EventList bestEventsOfGroup(const EventGroup& group, const Services& services) {
    const std::size_t n = group.size();
    if (n == 1) return group;
    if (any(group, isBrowserClick)) {
        if (n == 5 && systemClick(group[0]) && systemClick(group[1]) && isBrowserClick(group[2]) &&
            systemClick(group[3]) && systemClick(group[4]) &&
            distance(systemClick(group[0])->absoluteLocation,
                     eventAs<BrowserClickEvent>(group[2])->screenRelativeLocation) < sameScreenPointDistance)
            return {group[2], group[0]};
        EventList presses;
        for (const auto& event : group)
            if (const auto* click = systemClick(event); !click || !isMouseUp(*click)) presses.push_back(event);
        return flattened(ungroupUnrelatedClickEvents(presses, services));
    }
    if (n == 2 && systemClick(group[0]) && systemClick(group[1]) && isMouseDown(*systemClick(group[0])) &&
        isMouseUp(*systemClick(group[1])))
        return {group[0]};
    const bool allSystemClicks = all(group, systemClick);
    if (allSystemClicks && all(group, [](const EventPtr& e) { return isMenuBarKind(*systemClick(e)); })) {
        for (auto it = group.rbegin(); it != group.rend(); ++it)
            if (isMouseDown(*systemClick(*it))) return {*it};
        return {};
    }
    if (isWindowOrActivation(group.back()) &&
        std::all_of(group.begin(), group.end() - 1,
                    [](const EventPtr& e) { return isCommandTab(e) || isWindowOrActivation(e); }))
        return {group.back()};
    if (n == 2 && eventAs<PasteSystemEvent>(group[0]) && eventAs<BrowserKeystrokeEvent>(group[1])) return {group[0]};
    if (any(group, [](const EventPtr& e) { return eventIs<BrowserKeystrokeEvent>(*e); }))
        return flattened(ungroupUnrelatedKeystrokeEvents(group, services));
    if (any(group, [](const EventPtr& e) { return eventIs<KeystrokeSystemEvent>(*e); })) return group;
    if (allSystemClicks) return foldedMouseDowns(group);
    services.log.log("Unexpected grouped events: " + groupDescription(group, services), false);
    return {};
}

EventList pickBestEvents(const std::vector<EventGroup>& groups, const Services& services) {
    EventList best;
    best.reserve(groups.size());
    for (const auto& group : groups) {
        auto events = bestEventsOfGroup(group, services);
        best.insert(best.end(), events.begin(), events.end());
    }
    return best;
}

EventList mergeBrowserClickEvents(const EventList& events) {
    EventList kept;
    kept.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i + 1 < events.size()) {
            const auto* click = eventAs<BrowserClickEvent>(events[i]);
            const auto* next = eventAs<BrowserClickEvent>(events[i + 1]);
            // The browser side may post any count, so the next one stops at the largest instead of overflowing.
            if (click && next && saturatingAdd<std::int64_t>(click->clickNumberState, 1) == next->clickNumberState)
                continue;
        }
        kept.push_back(events[i]);
    }
    return kept;
}

} // namespace quillory::EventReducer
