#include "input/SystemEventFactory.h"

#include "model/AccessibilityAppWorkspace.h"
#include "model/LogSink.h"
#include "platform/EventTapHost.h"
#include "platform/KeyboardLayout.h"
#include "platform/Pasteboard.h"

namespace quillory {

namespace EventType = platform::EventType;
namespace EventField = platform::EventField;

SystemEventFactory::SystemEventFactory(Services services) : services_(std::move(services)) {}

std::shared_ptr<SystemEvent> SystemEventFactory::genericOfFrontmost(std::uint32_t eventType) const {
    return std::make_shared<GenericSystemEvent>(eventType, services_.clock.wallNow(),
                                                AccessibilityDataType::generic(services_.apps.frontmost()));
}

std::shared_ptr<SystemEvent> SystemEventFactory::systemEvent(const platform::RawEvent& event) const {
    if (platform::isMouseButtonEvent(event.type)) return clickCapture(event);
    switch (event.type) {
    case EventType::mouseMoved:
        return std::make_shared<MouseMovedSystemEvent>(event.type, services_.clock.wallNow(),
                                                       AccessibilityDataType::generic(std::nullopt), event.location);
    case EventType::keyDown:
    case EventType::keyUp: return keyEvent(event);
    case EventType::flagsChanged:
        return std::make_shared<ModifiersChangedSystemEvent>(event.type, services_.clock.wallNow(),
                                                             AccessibilityDataType::generic(services_.apps.frontmost()),
                                                             modifiersFromEventFlags(event.flags));
    default: return genericOfFrontmost(event.type);
    }
}

std::shared_ptr<SystemEvent> SystemEventFactory::keyEvent(const platform::RawEvent& event) const {
    const auto code = event.field(EventField::keyboardKeyCode);
    std::optional<KeyboardKey> key;
    if (code >= 0 && code <= 0xFFFF)
        if (auto name = services_.keyboardLayout.keyNameForCode(static_cast<std::uint16_t>(code)))
            key = keyboardKeyFromRawValue(*name);
    if (!key) return genericOfFrontmost(event.type);
    auto data = AccessibilityDataType::generic(services_.apps.frontmost());
    if (rawValue(*key) == "v" && modifiersFromEventFlags(event.flags) == ModifierSet{Modifier::command}) {
        auto text = services_.pasteboard.string();
        if (text && !text->empty())
            return std::make_shared<PasteSystemEvent>(event.type, services_.clock.wallNow(), std::move(data),
                                                      std::move(*text));
    }
    return std::make_shared<KeystrokeSystemEvent>(event.type, services_.clock.wallNow(), std::move(data), *key);
}

std::shared_ptr<SystemEvent> SystemEventFactory::clickCapture(const platform::RawEvent& event) const {
    return genericOfFrontmost(event.type);
}

} // namespace quillory
