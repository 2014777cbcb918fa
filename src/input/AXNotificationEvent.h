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
    AXNotificationEvent(AccessibilityApp app_, SystemTime timestamp_) : app(std::move(app_)), time(timestamp_) {}
    const AccessibilityApp app;
    const SystemTime time;
    SystemTime timestamp() const override { return time; }
};

// An application came to the front, with its focused window when it has one.
class ApplicationActivatedEvent final : public AXNotificationEvent {
public:
    ApplicationActivatedEvent(AccessibilityApp app_, std::optional<AccessibilityWindow> window_, SystemTime timestamp_)
        : AXNotificationEvent(std::move(app_), timestamp_), window(std::move(window_)) {}
    const std::optional<AccessibilityWindow> window;
    std::string typeName() const override { return "ApplicationActivatedEvent"; }
    EventProperties properties() const override;
};

class WindowMovedEvent final : public AXNotificationEvent {
public:
    using AXNotificationEvent::AXNotificationEvent;
    std::string typeName() const override { return "WindowMovedEvent"; }
    EventProperties properties() const override;
};

class MainWindowChangedEvent final : public AXNotificationEvent {
public:
    MainWindowChangedEvent(AccessibilityApp app_, AccessibilityWindow window_, SystemTime timestamp_)
        : AXNotificationEvent(std::move(app_), timestamp_), window(std::move(window_)) {}
    const AccessibilityWindow window;
    std::string typeName() const override { return "MainWindowChangedEvent"; }
    EventProperties properties() const override;
};

} // namespace quillory
