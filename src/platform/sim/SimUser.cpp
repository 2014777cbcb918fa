#include "platform/sim/SimUser.h"

#include "core/Text.h"
#include "platform/sim/SimAccessibilityTree.h"
#include "platform/sim/SimEventTaps.h"
#include "platform/sim/SimKeyboardLayout.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimWindows.h"
#include "platform/sim/SimWorkspace.h"

namespace quillory::sim {

namespace EventType = platform::EventType;

void SimUser::key(std::uint32_t type, std::uint16_t code, std::uint64_t flags, std::u16string unicode) {
    model_.loop.post([this, type, code, flags, unicode] {
        platform::RawEvent raw;
        {
            std::lock_guard lock(model_.mutex);
            raw.type = type;
            raw.keyCode = code;
            raw.flags = flags | model_.heldFlags;
            raw.location = model_.pointer;
        }
        model_.taps->deliver(raw, unicode, false);
    });
}

void SimUser::keyDown(std::uint16_t code, std::uint64_t flags) { key(EventType::keyDown, code, flags, {}); }
void SimUser::keyUp(std::uint16_t code, std::uint64_t flags) { key(EventType::keyUp, code, flags, {}); }

void SimUser::press(std::uint16_t code, std::uint64_t flags) {
    keyDown(code, flags);
    keyUp(code, flags);
}

void SimUser::type(std::string_view text) {
    while (!text.empty()) {
        auto character = text::firstCharacter(text).value_or(std::string(text.substr(0, 1)));
        text.remove_prefix(character.size());
        if (auto stroke = model_.layout->strokeForCharacter(character)) {
            key(EventType::keyDown, stroke->code, stroke->flags, {});
            key(EventType::keyUp, stroke->code, stroke->flags, {});
        } else {
            auto units = text::toUtf16(character);
            key(EventType::keyDown, 0, 0, units);
            key(EventType::keyUp, 0, 0, units);
        }
    }
}

void SimUser::flags(std::uint64_t mask) {
    model_.loop.post([this, mask] {
        platform::RawEvent raw;
        {
            std::lock_guard lock(model_.mutex);
            model_.heldFlags = mask;
            raw.type = EventType::flagsChanged;
            raw.flags = mask;
            raw.location = model_.pointer;
        }
        model_.taps->deliver(raw, {}, false);
    });
}

platform::RawEvent SimUser::mouseEvent(std::uint32_t type, Point point, std::int64_t button, std::int64_t clickState) {
    platform::RawEvent raw;
    raw.type = type;
    raw.location = point;
    raw.buttonNumber = button;
    raw.clickState = clickState;
    return raw;
}

void SimUser::mouse(bool down, Point point, std::int64_t button, std::int64_t clickState) {
    using namespace EventType;
    std::uint32_t type = button == 0 ? (down ? leftMouseDown : leftMouseUp)
                         : button == 1 ? (down ? rightMouseDown : rightMouseUp)
                                       : (down ? otherMouseDown : otherMouseUp);
    model_.loop.post([this, type, down, point, button, clickState] {
        auto raw = mouseEvent(type, point, button, clickState);
        {
            std::lock_guard lock(model_.mutex);
            model_.pointer = point;
            if (down) ++model_.mouseEventNumber;
            raw.eventNumber = model_.mouseEventNumber;
            raw.flags = model_.heldFlags;
        }
        model_.taps->deliver(raw, {}, false);
    });
}

void SimUser::mouseDown(Point point, std::int64_t button, std::int64_t clickState) { mouse(true, point, button, clickState); }
void SimUser::mouseUp(Point point, std::int64_t button, std::int64_t clickState) { mouse(false, point, button, clickState); }

void SimUser::click(Point point, std::int64_t button, int count) {
    for (int k = 1; k <= count; ++k) {
        mouseDown(point, button, k);
        mouseUp(point, button, k);
    }
}

void SimUser::moveMouse(Point point) {
    model_.loop.post([this, point] {
        platform::RawEvent raw;
        {
            std::lock_guard lock(model_.mutex);
            model_.pointer = point;
            raw = mouseEvent(EventType::mouseMoved, point, 0, 0);
            raw.flags = model_.heldFlags;
        }
        model_.taps->deliver(raw, {}, false);
    });
}

void SimUser::activate(std::string_view bundleId) {
    model_.loop.post([this, id = std::string(bundleId)] {
        if (auto index = model_.appIndexByBundleId(id)) model_.workspace->completeActivation(*index);
    });
}

void SimUser::quit(std::string_view bundleId) {
    model_.loop.post([this, id = std::string(bundleId)] {
        if (auto index = model_.appIndexByBundleId(id)) model_.workspace->terminateNow(*index);
    });
}

void SimUser::copy(std::string_view text) {
    model_.loop.post([this, t = std::string(text)] { model_.pasteboard->copyAsUser(t); });
}

void SimUser::moveWindow(std::int64_t windowNumber, Point origin) {
    model_.loop.post([this, windowNumber, origin] { model_.ax->moveWindow(windowNumber, origin, true); });
}

void SimUser::closeWindow(std::int64_t windowNumber) {
    model_.loop.post([this, windowNumber] {
        if (model_.ownWindows && model_.ownWindows->closeByUser(windowNumber)) return;
        std::lock_guard lock(model_.mutex);
        auto it = model_.windows.find(windowNumber);
        if (it == model_.windows.end() || it->second.closed) return;
        auto before = model_.mainWindowOf(it->second.app);
        model_.ax->removeElement(platform::AXElement(it->second.axNode));
        it->second.closed = true;
        std::erase(model_.zOrder, windowNumber);
        model_.ax->noteMainWindowMayHaveChanged(it->second.app, before);
    });
}

void SimUser::clickOutside() {
    model_.loop.post([weak = std::weak_ptr(outsideClickObservers_)] {
        auto observers = weak.lock();
        if (!observers) return;
        // A copy: an observer may go away while the others are told.
        auto current = *observers;
        for (auto& [id, fn] : current) fn();
    });
}

Subscription SimUser::onClickOutside(std::function<void()> fn) {
    const auto id = nextObserver_++;
    outsideClickObservers_->emplace(id, std::move(fn));
    return Subscription([weak = std::weak_ptr(outsideClickObservers_), id] {
        if (auto observers = weak.lock()) observers->erase(id);
    });
}

void SimUser::clickIn(const platform::Window& window, Point point, std::int64_t button) {
    Rect frame;
    {
        std::lock_guard lock(model_.mutex);
        frame = model_.flipped(window.frame());
    }
    click({frame.minX() + point.x, frame.minY() + point.y}, button);
}

} // namespace quillory::sim
