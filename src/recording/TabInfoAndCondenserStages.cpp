// Stages 5 and 6: tab titles folded into page loads, and the Spotlight and new-tab condensers.

#include "browser/BrowserPageEvents.h"
#include "input/AXNotificationEvent.h"
#include "input/ClickSystemEvent.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/SystemEvent.h"
#include "recording/EventReducer.h"

namespace quillory::EventReducer {

namespace {

constexpr std::string_view spotlightBundleIdentifier = "com.apple.Spotlight";

const KeystrokeSystemEvent* keystroke(const Event& e) {
    return eventAs<KeystrokeSystemEvent>(&e);
}

// Made once rather than for every event tested.
const ModifierSet commandOnly{Modifier::command};

bool isKeyWithModifiers(const Event& e, KeyboardKey key, const ModifierSet& modifiers) {
    auto* k = keystroke(e);
    return k && k->key == key && k->activeModifiers == modifiers;
}
bool isCommandSpace(const Event& e) {
    return isKeyWithModifiers(e, KeyboardKey::space, commandOnly);
}
bool isCommandT(const Event& e) {
    return isKeyWithModifiers(e, KeyboardKey::t, commandOnly);
}
bool isPlainReturn(const Event& e) {
    auto* k = keystroke(e);
    return k && k->key == KeyboardKey::returnKey && k->activeModifiers.empty();
}
bool isReturnWithModifiers(const Event& e) {
    auto* k = keystroke(e);
    return k && k->key == KeyboardKey::returnKey && !k->activeModifiers.empty();
}

// A mouse press (`down`) or release of any button.
const ClickSystemEvent* click(const Event& e, bool down) {
    auto* c = eventAs<ClickSystemEvent>(&e);
    if (!c) return nullptr;
    return (down ? mouseDownEventTypes : mouseUpEventTypes).contains(c->eventType) ? c : nullptr;
}

const AttributeIdentifiedAccessibilityData* attributeData(const ClickSystemEvent& c) {
    auto* data = c.accessibilityData.as<AccessibilityDataType::AttributeIdentified>();
    return data ? &data->data : nullptr;
}

bool isSpotlightIconClick(const Event& e, bool down) {
    auto* c = click(e, down);
    if (!c || !c->activeModifiers.empty()) return false;
    auto* item = c->accessibilityData.as<AccessibilityDataType::MenuBarItem>();
    return item && item->data && item->data->app.bundleIdentifier == spotlightBundleIdentifier;
}

bool isSpotlightResultClick(const Event& e, bool down) {
    auto* c = click(e, down);
    auto* data = c ? attributeData(*c) : nullptr;
    return data && rawValue(data->role) == "AXStaticText" && data->app.bundleIdentifier == spotlightBundleIdentifier;
}

bool isSpotlightResultDoublePress(const Event& e) {
    return isSpotlightResultClick(e, true) && static_cast<const ClickSystemEvent&>(e).clickNumberState == 2;
}

bool isActivation(const Event& e) {
    return eventAs<ApplicationActivatedEvent>(&e) || eventAs<MainWindowChangedEvent>(&e);
}

bool isNewTabButtonClick(const Event& e, bool down) {
    auto* c = click(e, down);
    auto* data = c ? attributeData(*c) : nullptr;
    return data && rawValue(data->role) == "AXButton" && data->attribute == "AXTitle" && data->value == "New Tab";
}

bool isSuggestionClick(const Event& e, bool down) {
    auto* c = click(e, down);
    auto* data = c ? attributeData(*c) : nullptr;
    return data && rawValue(data->role) == "AXStaticText" &&
           (data->app.bundleIdentifier == "com.google.Chrome" || data->app.bundleIdentifier == "org.mozilla.firefox");
}

bool isNavigation(const Event& e) {
    return eventIs<BrowserNavigationEvent>(e);
}
bool isFirefoxWindowMove(const Event& e) {
    auto* moved = eventAs<WindowMovedEvent>(&e);
    return moved && moved->app.bundleIdentifier == "org.mozilla.firefox";
}

// The first recorded range or sequence holding `p`; they are in position order and do not overlap, so a cursor
// that only moves forward finds it.
template <class Found> const Found* coveringRun(const std::vector<Found>& runs, std::size_t& cursor, std::size_t p) {
    while (cursor < runs.size() && runs[cursor].last < p)
        ++cursor;
    if (cursor < runs.size() && runs[cursor].first <= p) return &runs[cursor];
    return nullptr;
}

} // namespace

EventList foldTabInfo(const EventList& events) {
    EventList output;
    output.reserve(events.size());
    // The latest page load already in the output; tab ids are not compared.
    BrowserDOMContentLoadedEvent* latestLoad = nullptr;
    for (const auto& event : events) {
        if (auto* update = eventAs<BrowserTabTitleUpdatedEvent>(event); update && update->title) {
            if (latestLoad) {
                latestLoad->title = update->title;
                latestLoad->favIconUrl = update->favIconUrl;
                continue;
            }
        }
        if (auto* load = eventAs<BrowserDOMContentLoadedEvent>(event)) latestLoad = load;
        output.push_back(event);
    }
    return output;
}

void recognizeSpotlightLaunchSequence(std::size_t p, const Event& e, SequenceRecognizerState& r,
                                      std::vector<PositionRange>& ranges) {
    switch (r.state) {
    case 0:
        if (isCommandSpace(e)) {
            r.start = p;
            r.state = 2;
        } else if (isSpotlightIconClick(e, true)) {
            r.start = p;
            r.state = 1;
        } else {
            r.start.reset();
        }
        return;
    case 1:
        if (isSpotlightIconClick(e, false)) {
            r.state = 2;
            return;
        }
        // Back to idle, and the event is looked at again from there.
        r.reset();
        recognizeSpotlightLaunchSequence(p, e, r, ranges);
        return;
    case 2:
        // Other keystrokes, a Return with modifiers among them, leave the state as it is.
        if (isPlainReturn(e))
            r.state = 5;
        else if (isSpotlightResultClick(e, true))
            r.state = 3;
        else if (!keystroke(e))
            r.reset();
        return;
    case 3:
        if (isSpotlightResultClick(e, false))
            r.state = 4;
        else
            r.reset();
        return;
    case 4:
        if (isSpotlightResultDoublePress(e))
            r.state = 5;
        else
            r.reset();
        return;
    case 5:
        if (isActivation(e) && r.start) ranges.push_back({*r.start, p});
        r.reset();
        return;
    default:
        r.reset();
    }
}

EventPtr condenseSpotlightLaunchSequence(std::size_t p, const EventPtr& event, const std::vector<PositionRange>& ranges,
                                         const EventList& events) {
    const PositionRange* range = nullptr;
    for (const auto& r : ranges)
        if (r.contains(p)) {
            range = &r;
            break;
        }
    if (!range) return event;
    if (p != range->first) return nullptr;
    for (std::size_t i = range->first; i <= range->last; ++i)
        if (eventAs<ApplicationActivatedEvent>(events[i])) return events[i];
    for (std::size_t i = range->first; i <= range->last; ++i)
        if (auto* changed = eventAs<MainWindowChangedEvent>(events[i]))
            // The window change's own time keeps reductions of the same events equal.
            return std::make_shared<ApplicationActivatedEvent>(changed->app, changed->window, changed->timestamp());
    return nullptr;
}

EventList condenseSpecialCases(const EventList& events) {
    SequenceRecognizerState recognizer;
    std::vector<PositionRange> ranges;
    for (std::size_t p = 0; p < events.size(); ++p)
        recognizeSpotlightLaunchSequence(p, *events[p], recognizer, ranges);
    if (ranges.empty()) return events;
    EventList output;
    output.reserve(events.size());
    std::size_t cursor = 0;
    for (std::size_t p = 0; p < events.size(); ++p) {
        const PositionRange* range = coveringRun(ranges, cursor, p);
        if (!range) {
            output.push_back(events[p]);
            continue;
        }
        if (auto kept = condenseSpotlightLaunchSequence(p, events[p], {*range}, events)) output.push_back(kept);
    }
    return output;
}

void recognizeNewTabNavigationSequence(std::size_t p, const Event& e, SequenceRecognizerState& r,
                                       std::vector<NewTabNavigationSequence>& sequences) {
    switch (r.state) {
    case 0:
        if (isCommandT(e)) {
            r.start = p;
            r.state = 2;
        } else if (isNewTabButtonClick(e, true)) {
            r.start = p;
            r.state = 1;
        } else {
            r.reset();
        }
        return;
    case 1:
        if (isNewTabButtonClick(e, false))
            r.state = 2;
        else
            r.reset();
        return;
    case 2:
        if (isPlainReturn(e))
            r.state = 7;
        else if (isReturnWithModifiers(e))
            r.reset();
        else if (keystroke(e))
            r.state = 3;
        else if (!isNavigation(e) && !isFirefoxWindowMove(e))
            r.reset();
        return;
    case 3:
        // Typing and navigations leave the state as it is.
        if (isPlainReturn(e))
            r.state = 7;
        else if (isReturnWithModifiers(e))
            r.reset();
        else if (isSuggestionClick(e, true))
            r.state = 4;
        else if (!keystroke(e) && !isNavigation(e))
            r.reset();
        return;
    case 4:
        if (eventIs<BrowserNavigationStartedEvent>(e))
            r.state = 6;
        else if (isSuggestionClick(e, false))
            r.state = 7;
        else
            r.reset();
        return;
    case 6:
        if (isSuggestionClick(e, false))
            r.state = 8;
        else
            r.reset();
        return;
    case 7:
        if (eventIs<BrowserNavigationStartedEvent>(e))
            r.state = 8;
        else if (!isNavigation(e))
            r.reset();
        return;
    case 8:
        if (eventIs<BrowserNavigationCommittedEvent>(e))
            r.state = 9;
        else if (!isNavigation(e))
            r.reset();
        return;
    case 9:
        if (auto* loaded = eventAs<BrowserDOMContentLoadedEvent>(&e)) {
            if (r.start)
                sequences.push_back({*r.start, p, loaded->url, loaded->title, loaded->favIconUrl, loaded->supportedBrowser()});
            r.reset();
        } else if (!isNavigation(e)) {
            r.reset();
        }
        return;
    default:
        r.reset();
    }
}

EventList condenseNewTabNavigations(const EventList& events) {
    SequenceRecognizerState recognizer;
    std::vector<NewTabNavigationSequence> sequences;
    for (std::size_t p = 0; p < events.size(); ++p)
        recognizeNewTabNavigationSequence(p, *events[p], recognizer, sequences);
    if (sequences.empty()) return events;
    EventList output;
    output.reserve(events.size());
    std::size_t cursor = 0;
    for (std::size_t p = 0; p < events.size(); ++p) {
        const NewTabNavigationSequence* sequence = coveringRun(sequences, cursor, p);
        if (!sequence)
            output.push_back(events[p]);
        else if (p == sequence->first)
            output.push_back(std::make_shared<NewTabNavigationEvent>(
                events[p]->timestamp(), sequence->browser, sequence->url, sequence->title, sequence->favIconUrl));
    }
    return output;
}

} // namespace quillory::EventReducer
