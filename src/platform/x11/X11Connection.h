#pragma once

#include "core/Clock.h"
#include "core/Geometry.h"
#include "core/Subscription.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory::x11 {

class GLibDispatcher;

// One connection to the X server, with its atoms, property readers and event handlers. Main queue only.
// X errors never end the process: they are counted, and an ErrorTrap tells a caller whether its requests failed.
class X11Connection {
public:
    // None when the display cannot be opened (no $DISPLAY, no server).
    static std::unique_ptr<X11Connection> open(const char* displayName = nullptr);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return display_; }
    ::Window root() const { return root_; }
    int screen() const { return screen_; }
    Atom atom(const char* name) const;
    std::string atomName(Atom atom) const;

    // A 32-bit property (CARDINAL, WINDOW, ATOM …) as its values; none when absent or of another format.
    std::optional<std::vector<unsigned long>> longs(::Window window, Atom property) const;
    std::optional<std::vector<unsigned char>> bytes(::Window window, Atom property, Atom* type = nullptr) const;
    // UTF8_STRING or Latin-1 text.
    std::optional<std::string> text(::Window window, Atom property) const;

    // Every event read from the server goes to every handler, in the order they were added. An XInput2 event
    // arrives with its data already fetched (xcookie.data).
    Subscription addHandler(std::function<void(XEvent&)> handler);
    // Reads and handles everything the server has sent.
    void dispatchPending();
    // Makes the connection a source on the main loop.
    Subscription attach(GLibDispatcher& dispatcher);
    // Waits for one event that `match` accepts, up to `timeout`, taking it out of the queue; every other event
    // stays queued for the handlers. For answers from other clients, which may never come.
    std::optional<XEvent> waitFor(const std::function<bool(const XEvent&)>& match, Duration timeout);
    // Where the pointer is, top-left global, as events carry it; asked of the server.
    Point pointer() const;
    // Global top-left coordinates have their origin at the primary monitor's top-left corner, which need not be the
    // root window's: these turn root-window coordinates into global ones and back. The origin is read once and
    // again after RandR reports a change of the screen.
    Point toGlobal(Point root) const;
    Rect toGlobal(const Rect& root) const { return {toGlobal(root.origin), root.size}; }
    Point toRoot(Point global) const;
    // A server timestamp, from a property change on `window` (which must select PropertyChangeMask).
    Time serverTime(::Window window);

    // Counts the X errors raised by this connection's requests from construction to the check.
    class ErrorTrap {
    public:
        explicit ErrorTrap(X11Connection& connection);
        // Waits for the server to answer every request so far.
        bool failed();

    private:
        X11Connection& connection_;
        unsigned long errors_;
    };

private:
    explicit X11Connection(Display* display);
    friend int recordError(Display*, XErrorEvent*);

    Display* display_;
    ::Window root_;
    int screen_;
    mutable std::map<std::string, Atom> atoms_;
    std::shared_ptr<std::vector<std::pair<std::uint64_t, std::function<void(XEvent&)>>>> handlers_;
    std::uint64_t nextHandler_ = 1;
    // Raised from whichever thread reads the connection (the tap host has a watcher of its own).
    std::atomic<unsigned long> errors_ = 0;
    Point globalOrigin() const;
    mutable std::optional<Point> globalOrigin_;
    mutable int randrEventBase_ = -1;
};

// STRING-typed text (ISO 8859-1) as UTF-8.
std::string latin1ToUtf8(const std::vector<unsigned char>& latin1);

} // namespace quillory::x11
