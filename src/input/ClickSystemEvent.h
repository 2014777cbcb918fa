#pragma once

#include "core/Geometry.h"
#include "elements/AccessibilityData.h"
#include "elements/AccessibilityWindow.h"
#include "elements/NeighboringElement.h"
#include "input/SystemEvent.h"
#include "model/AccessibilityApp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// A mouse press or release, with where it landed and what it landed on.
class ClickSystemEvent final : public ModifiableSystemEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::clickSystemEvent);

    struct Fields {
        std::uint32_t eventType = 1;
        SystemTime timestamp;
        std::int64_t eventNumber = 0;
        std::int64_t clickNumberState = 1;
        std::uint32_t buttonNumber = 0;
        AccessibilityApp app;
        std::optional<AccessibilityWindow> window;
        Point offsetLocation;    // from the clicked element's frame origin
        Point windowLocation;    // from the window's origin
        Point absoluteLocation;  // global, top-left
        AccessibilityDataType accessibilityData;
        std::vector<NeighboringElement> neighboringElements;
    };
    explicit ClickSystemEvent(Fields f);

    std::int64_t eventNumber;
    std::int64_t clickNumberState;
    std::uint32_t buttonNumber;
    AccessibilityApp app;
    std::optional<AccessibilityWindow> window;
    Point offsetLocation;
    Point windowLocation;
    Point absoluteLocation;
    std::vector<NeighboringElement> neighboringElements;
    bool didActivateApp = false;

    std::string typeName() const override { return "ClickSystemEvent"; }
    EventProperties properties() const override;
};

} // namespace quillory
