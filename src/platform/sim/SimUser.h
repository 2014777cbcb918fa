#pragma once

#include "core/Subscription.h"
#include "platform/Window.h"
#include "platform/sim/DesktopModel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quillory::sim {

// Scripted user input. Every input event is one main-queue task that runs the event through the taps
// and on to its app; nothing happens until the loop runs.
class SimUser {
public:
    explicit SimUser(DesktopModel& model) : model_(model) {}

    // The event carries `flags` together with the modifiers the user holds.
    void keyDown(std::uint16_t code, std::uint64_t flags = 0);
    void keyUp(std::uint16_t code, std::uint64_t flags = 0);
    void press(std::uint16_t code, std::uint64_t flags = 0);
    // One key press per character, with Shift where the layout needs it; a character no key types
    // arrives as key code 0 carrying the character.
    void type(std::string_view text);
    // Holds exactly these modifiers (Caps Lock included) from now on, with one flags-changed event.
    void flags(std::uint64_t mask);
    void click(Point point, std::int64_t button = 0, int count = 1);
    void mouseDown(Point point, std::int64_t button = 0, std::int64_t clickState = 1);
    void mouseUp(Point point, std::int64_t button = 0, std::int64_t clickState = 1);
    void moveMouse(Point point);

    void activate(std::string_view bundleId);
    void quit(std::string_view bundleId);
    void copy(std::string_view text);
    void moveWindow(std::int64_t windowNumber, Point origin);
    // A window of the program's own closes as its close button closes it (its will-close observers hear it first).
    void closeWindow(std::int64_t windowNumber);
    // A click beside every popover, in no window of the program's: transient popovers close.
    void clickOutside();
    Subscription onClickOutside(std::function<void()> fn);
    void closeWindow(const platform::Window& window) { closeWindow(window.windowNumber()); }
    // A click at a point of one of the program's windows, top-left inside the window.
    void clickIn(const platform::Window& window, Point point, std::int64_t button = 0);

    static platform::RawEvent mouseEvent(std::uint32_t type, Point point, std::int64_t button, std::int64_t clickState);

private:
    void key(std::uint32_t type, std::uint16_t code, std::uint64_t flags, std::u16string unicode);
    void mouse(bool down, Point point, std::int64_t button, std::int64_t clickState);
    DesktopModel& model_;
    std::shared_ptr<std::map<std::uint64_t, std::function<void()>>> outsideClickObservers_ =
        std::make_shared<std::map<std::uint64_t, std::function<void()>>>();
    std::uint64_t nextObserver_ = 1;
};

} // namespace quillory::sim
