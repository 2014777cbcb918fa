// Stage 10: one event at a time into the steps of the macro.

#include "actions/ActivateAppAction.h"
#include "actions/NewTabNavigationAction.h"
#include "actions/PasteAction.h"
#include "browser/BrowserClickEvents.h"
#include "browser/BrowserKeystrokeEvent.h"
#include "browser/BrowserPageEvents.h"
#include "input/AXNotificationEvent.h"
#include "input/ClickSystemEvent.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/SystemEvent.h"
#include "model/LogSink.h"
#include "platform/EventTapHost.h"
#include "recording/EventReducer.h"

namespace quillory {

std::int64_t millisecondsBetween(SystemTime a, SystemTime b) {
    const auto difference = a > b ? a - b : b - a;
    return std::chrono::duration_cast<std::chrono::milliseconds>(difference).count();
}

namespace EventReducer {

namespace {

bool givesNoStep(const EventPtr& event) {
    return eventIs<GenericSystemEvent>(*event) || eventIs<WindowMovedEvent>(*event) ||
           eventIs<BrowserTabTitleUpdatedEvent>(*event);
}

} // namespace

std::optional<Uuid> ActionFromEventContext::stepID(const std::optional<std::string>& eventID) const {
    if (!eventID) return std::nullopt;
    auto found = stepIDs.find(*eventID);
    return found == stepIDs.end() ? std::nullopt : std::optional(found->second);
}

std::uint64_t waitTime(SystemTime time, SystemTime reference) {
    return static_cast<std::uint64_t>(millisecondsBetween(time, reference));
}

void actionFromEvent(const EventPtr& event, ActionFromEventContext& context) {
    const std::uint64_t wait = waitTime(event->timestamp(), context.referenceTime);
    context.referenceTime = event->timestamp();

    if (auto* key = eventAs<KeystrokeSystemEvent>(event)) return systemKeystrokeAction(*key, wait, context);
    if (auto* key = eventAs<BrowserKeystrokeEvent>(event)) return browserKeystrokeAction(*key, wait, context);
    if (auto* click = eventAs<BrowserClickEvent>(event)) return browserClickAction(*click, wait, context);
    if (auto navigation = eventPointerAs<const BrowserNavigationEvent>(event)) {
        context.navigations.addNavigationEvent(navigation->tabID, navigation);
        return;
    }
    if (auto* click = eventAs<ClickSystemEvent>(event)) return systemClickAction(*click, wait, context);
    if (auto* activated = eventAs<ApplicationActivatedEvent>(event)) {
        if (activated->app.bundleIdentifier != context.services.ownBundleIdentifier)
            context.output.push_back(std::make_shared<ActivateAppAction>(activated->app, activated->window, wait));
        return;
    }
    if (auto* changed = eventAs<MainWindowChangedEvent>(event)) {
        context.output.push_back(std::make_shared<ActivateAppAction>(changed->app, changed->window, wait));
        return;
    }
    if (auto* newTab = eventAs<NewTabNavigationEvent>(event)) {
        context.output.push_back(std::make_shared<NewTabNavigationAction>(applicationOf(newTab->browser),
                                                                          std::string(newTab->url.buffer()),
                                                                          newTab->title, newTab->favIconUrl, wait));
        return;
    }
    if (auto* paste = eventAs<PasteSystemEvent>(event)) {
        if (paste->eventType == platform::EventType::keyDown)
            context.output.push_back(std::make_shared<PasteAction>(
                paste->accessibilityData.app(), wait, paste->pastedText, PasteStrategy::pasteCurrentClipboard));
        return;
    }
    if (givesNoStep(event)) return;
    context.services.log.log("Unhandled event type: " + event->description(context.services.locale), false);
}

} // namespace EventReducer

} // namespace quillory
