#pragma once

#include "elements/AccessibilityWindow.h"
#include "input/Event.h"
#include "model/AccessibilityApp.h"

#include <optional>
#include <string>

namespace quillory {

// An application or window change that another application's Accessibility notifications report.
class AXNotificationEvent : public Event {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::axNotificationEvent);

    AXNotificationEvent(AccessibilityApp app_, SystemTime timestamp_) : app(std::move(app_)), time(timestamp_) {
        addEventClass(eventClass);
    }
    const AccessibilityApp app;
    const SystemTime time;
    SystemTime timestamp() const override { return time; }
};

// An application came to the front, with its focused window when it has one.
class ApplicationActivatedEvent final : public AXNotificationEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::applicationActivatedEvent);

    ApplicationActivatedEvent(AccessibilityApp app_, std::optional<AccessibilityWindow> window_, SystemTime timestamp_)
        : AXNotificationEvent(std::move(app_), timestamp_), window(std::move(window_)) {
        addEventClass(eventClass);
    }
    const std::optional<AccessibilityWindow> window;
    std::string typeName() const override { return "ApplicationActivatedEvent"; }
    EventProperties properties() const override;
};

class WindowMovedEvent final : public AXNotificationEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::windowMovedEvent);

    WindowMovedEvent(AccessibilityApp app_, SystemTime timestamp_) : AXNotificationEvent(std::move(app_), timestamp_) {
        addEventClass(eventClass);
    }
    std::string typeName() const override { return "WindowMovedEvent"; }
    EventProperties properties() const override;
};

class MainWindowChangedEvent final : public AXNotificationEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::mainWindowChangedEvent);

    MainWindowChangedEvent(AccessibilityApp app_, AccessibilityWindow window_, SystemTime timestamp_)
        : AXNotificationEvent(std::move(app_), timestamp_), window(std::move(window_)) {
        addEventClass(eventClass);
    }
    const AccessibilityWindow window;
    std::string typeName() const override { return "MainWindowChangedEvent"; }
    EventProperties properties() const override;
};

} // namespace quillory
