#include "input/SystemEvent.h"

#include "elements/EventTexts.h"
#include "elements/Redaction.h"
#include "platform/EventTapHost.h"

#include <algorithm>
#include <array>

namespace quillory {

std::string eventDescription(const platform::RawEvent& event) {
    return "<CGEvent type=" + eventTypeDescription(event.type) + ">";
}

EventProperties GenericSystemEvent::properties() const { return {{"type", eventTypeDescription(eventType)}}; }

std::string GenericSystemEvent::description(const LocaleSettings&) const {
    return "<GenericSystemEvent, type: " + eventTypeDescription(eventType) + ">";
}

EventProperties PasteSystemEvent::properties() const {
    return {{"type", eventTypeDescription(eventType)}, {"pastedText", redactedText(pastedText)}};
}

EventProperties MouseMovedSystemEvent::properties() const { return {{"location", decimalDescription(location)}}; }

EventProperties ModifiersChangedSystemEvent::properties() const {
    return {{"type", eventTypeDescription(eventType)},
            {"activeModifiers", activeModifiers.empty() ? "none" : joinedRawValues(activeModifiers)}};
}

} // namespace quillory
