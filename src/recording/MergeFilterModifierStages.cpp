// Stages 2 to 4: browser mouse-down merge, the filter, and the modifier sets.

#include "browser/BrowserClickEvents.h"
#include "browser/BrowserPageEvents.h"
#include "input/AXNotificationEvent.h"
#include "input/ClickSystemEvent.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/SystemEvent.h"
#include "platform/EventTapHost.h"
#include "recording/EventReducer.h"

#include <array>

namespace quillory::EventReducer {

namespace {

constexpr std::int64_t mergeWindowMilliseconds = 200;
constexpr std::array<std::string_view, 2> browserBundleIdentifiers{"com.google.Chrome", "org.mozilla.firefox"};
constexpr std::array<std::string_view, 2> videoSiteHosts{"youtube.com", "www.youtube.com"};

bool isBrowserApp(const AccessibilityApp& app) {
    for (auto id : browserBundleIdentifiers)
        if (app.bundleIdentifier == id) return true;
    return false;
}

bool isGeneric(const AccessibilityDataType& data) {
    return data.as<AccessibilityDataType::Generic>() != nullptr;
}

// Which application the click's data names for the own-window rule; Dock and select-menu data never count.
std::optional<AccessibilityApp> filteredClickApp(const AccessibilityDataType& data) {
    if (auto* c = data.as<AccessibilityDataType::MenuBarItem>())
        return c->data ? std::optional(c->data->app) : std::nullopt;
    if (auto* c = data.as<AccessibilityDataType::MenuItem>())
        return c->data ? std::optional(c->data->app) : std::nullopt;
    if (auto* c = data.as<AccessibilityDataType::AttributeIdentified>()) return c->data.app;
    if (auto* c = data.as<AccessibilityDataType::Generic>()) return c->app;
    return std::nullopt;
}

bool isDroppedControlEvent(const Event& event) {
    return eventIs<BrowserDownloadStartedEvent>(event) || eventIs<BrowserDownloadEndedEvent>(event) ||
           eventIs<IdentificationStrategyChangedEvent>(event) || eventIs<BrowserActiveTabURLChangedEvent>(event) ||
           eventIs<BrowserAbortEvent>(event) || eventIs<BrowserStartupEvent>(event);
}

bool isDropped(const Event& event, std::string_view ownBundleIdentifier) {
    if (auto* key = eventAs<KeystrokeSystemEvent>(&event)) return key->eventType == platform::EventType::keyUp;
    if (auto* paste = eventAs<PasteSystemEvent>(&event)) return paste->eventType == platform::EventType::keyUp;
    if (isDroppedControlEvent(event)) return true;
    if (auto* navigation = eventAs<BrowserNavigationEvent>(&event))
        return navigation->url.buffer() == "about:blank" ||
               (navigation->url.has_authority() && navigation->url.host() == "local-ntp");
    if (auto* click = eventAs<ClickSystemEvent>(&event)) {
        auto app = filteredClickApp(click->accessibilityData);
        return app && app->bundleIdentifier == ownBundleIdentifier;
    }
    if (auto* moved = eventAs<WindowMovedEvent>(&event))
        return moved->app.bundleIdentifier == ownBundleIdentifier;
    if (auto* click = eventAs<BrowserClickStructuralNodeEvent>(&event)) {
        const auto& tab = click->browserTabInfo.url;
        if (!tab.has_authority() || !click->ariaLabel || *click->ariaLabel != "YouTube Video Player") return false;
        for (auto host : videoSiteHosts)
            if (tab.host() == host) return true;
        return false;
    }
    return false;
}

} // namespace

std::shared_ptr<ClickSystemEvent> findMatchingBrowserMouseDown(const EventList& output,
                                                               const ClickSystemEvent& mouseUp) {
    for (auto it = output.rbegin(); it != output.rend(); ++it) {
        // The list is in time order: once an element is outside the window, every earlier one is too.
        if (millisecondsBetween((*it)->timestamp(), mouseUp.timestamp()) >= mergeWindowMilliseconds) break;
        auto down = eventPointerAs<ClickSystemEvent>(*it);
        if (!down) continue;
        if (down->eventNumber == mouseUp.eventNumber && mouseDownEventTypes.contains(down->eventType) &&
            down->app.bundleIdentifier == mouseUp.app.bundleIdentifier && isGeneric(down->accessibilityData))
            return down;
    }
    return nullptr;
}

void mergeBrowserUpDownClickEvents(const EventPtr& event, EventList& output) {
    auto* up = eventAs<ClickSystemEvent>(event);
    if (up && mouseUpEventTypes.contains(up->eventType) && isBrowserApp(up->app) && !isGeneric(up->accessibilityData)) {
        if (auto down = findMatchingBrowserMouseDown(output, *up)) {
            down->accessibilityData = up->accessibilityData;
            down->neighboringElements = up->neighboringElements;
        }
    }
    output.push_back(event);
}

void filterEvents(EventList& output, const EventPtr& event, std::string_view ownBundleIdentifier) {
    if (!isDropped(*event, ownBundleIdentifier)) output.push_back(event);
}

void applyModifierChanges(const EventPtr& event, EventList& output, ModifierSet& currentModifiers) {
    if (auto* changed = eventAs<ModifiersChangedSystemEvent>(event)) {
        for (auto it = output.rbegin(); it != output.rend(); ++it) {
            if (auto* latest = eventAs<ModifiableSystemEvent>(it->get())) {
                ModifierSet held;
                for (auto m : latest->activeModifiers)
                    if (changed->activeModifiers.contains(m)) held.insert(m);
                latest->heldModifiers = std::move(held);
                break;
            }
        }
        currentModifiers = changed->activeModifiers;
        return;
    }
    if (auto* modifiable = eventAs<ModifiableSystemEvent>(event)) {
        ModifierSet modifiers = currentModifiers;
        auto* key = eventAs<KeystrokeSystemEvent>(modifiable);
        if (key && isFunctionKey(key->key)) modifiers.erase(Modifier::fn);
        modifiable->activeModifiers = modifiers;
        modifiable->heldModifiers = std::move(modifiers);
    }
    output.push_back(event);
}

} // namespace quillory::EventReducer
