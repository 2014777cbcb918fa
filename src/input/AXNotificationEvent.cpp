#include "input/AXNotificationEvent.h"

namespace quillory {

namespace {
std::string windowTitle(const std::optional<AccessibilityWindow>& window) {
    return window && window->title ? *window->title : "none";
}
} // namespace

EventProperties ApplicationActivatedEvent::properties() const {
    return {{"app", app.localizedName}, {"window", windowTitle(window)}};
}

EventProperties WindowMovedEvent::properties() const {
    return {{"app", app.localizedName}};
}

EventProperties MainWindowChangedEvent::properties() const {
    return {{"app", app.localizedName}, {"window", windowTitle(window)}};
}

} // namespace quillory
