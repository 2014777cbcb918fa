#include "input/ClickSystemEvent.h"

#include "elements/EventTexts.h"

#include <string>

namespace quillory {

ClickSystemEvent::ClickSystemEvent(Fields f)
    : ModifiableSystemEvent(f.eventType, f.timestamp, std::move(f.accessibilityData)), eventNumber(f.eventNumber),
      clickNumberState(f.clickNumberState), buttonNumber(f.buttonNumber), app(std::move(f.app)),
      window(std::move(f.window)), offsetLocation(f.offsetLocation), windowLocation(f.windowLocation),
      absoluteLocation(f.absoluteLocation), neighboringElements(std::move(f.neighboringElements)) {
    addEventClass(eventClass);
}

EventProperties ClickSystemEvent::properties() const {
    return {
        {"type", eventTypeDescription(eventType)},
        {"clickNumberState", std::to_string(clickNumberState)},
        {"eventNumber", std::to_string(eventNumber)},
        {"buttonNumber", mouseButtonDescription(buttonNumber)},
        {"offsetLocation", decimalDescription(offsetLocation)},
        {"windowLocation", decimalDescription(windowLocation)},
        {"absoluteLocation", decimalDescription(absoluteLocation)},
        {"didActivateApp", didActivateApp ? "true" : "false"},
        {"accessibilityData", accessibilityData.description()},
        {"activeModifiers", joinedRawValues(activeModifiers)},
        {"heldModifiers", joinedRawValues(heldModifiers)},
    };
}

} // namespace quillory
