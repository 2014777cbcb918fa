#include "platform/x11/X11Connection.h"

#include "core/Text.h"

#include "platform/x11/GLibDispatcher.h"
#include "platform/x11/X11Screens.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <mutex>
#include <poll.h>

namespace quillory::x11 {

namespace {

std::mutex connectionsMutex;
std::vector<X11Connection*> connections;

// The program must outlive an X server that hangs up; Xlib's default would exit.
int ioError(Display*) { return 0; }

} // namespace

int recordError(Display* display, XErrorEvent*) {
    std::lock_guard lock(connectionsMutex);
    for (auto* connection : connections)
        if (connection->display_ == display) ++connection->errors_;
    return 0;
}

std::unique_ptr<X11Connection> X11Connection::open(const char* displayName) {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(recordError);
        XSetIOErrorHandler(ioError);
    });
    Display* display = XOpenDisplay(displayName);
    if (!display) return nullptr;
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display)
    : display_(display), root_(DefaultRootWindow(display)), screen_(DefaultScreen(display)),
      handlers_(std::make_shared<std::vector<std::pair<std::uint64_t, std::function<void(XEvent&)>>>>()) {
    std::lock_guard lock(connectionsMutex);
    connections.push_back(this);
}

X11Connection::~X11Connection() {
    {
        std::lock_guard lock(connectionsMutex);
        std::erase(connections, this);
    }
    XCloseDisplay(display_);
}

Atom X11Connection::atom(const char* name) const {
    auto found = atoms_.find(name);
    if (found != atoms_.end()) return found->second;
    const Atom atom = XInternAtom(display_, name, False);
    atoms_.emplace(name, atom);
    return atom;
}

std::string X11Connection::atomName(Atom atom) const {
    if (atom == None) return {};
    char* name = XGetAtomName(display_, atom);
    if (!name) return {};
    std::string out(name);
    XFree(name);
    return out;
}

namespace {

struct XFreer {
    void operator()(unsigned char* data) const {
        if (data) XFree(data);
    }
};

struct Property {
    std::unique_ptr<unsigned char, XFreer> data;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
};

Property fetch(Display* display, ::Window window, Atom property) {
    Property out;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1 << 24, False, AnyPropertyType, &out.type,
                                          &out.format, &out.count, &after, &data);
    out.data.reset(data);
    if (status != Success) out.type = None;
    return out;
}

} // namespace

std::optional<std::vector<unsigned char>> X11Connection::bytes(::Window window, Atom property, Atom* typeOut) const {
    auto p = fetch(display_, window, property);
    if (p.type == None) return std::nullopt;
    // Format-32 data comes as longs, whatever the width of long.
    const std::size_t unit = p.format == 32 ? sizeof(long) : static_cast<std::size_t>(p.format / 8);
    if (typeOut) *typeOut = p.type;
    return std::vector<unsigned char>(p.data.get(), p.data.get() + p.count * unit);
}

std::optional<std::vector<unsigned long>> X11Connection::longs(::Window window, Atom property) const {
    auto p = fetch(display_, window, property);
    if (p.type == None || p.format != 32) return std::nullopt;
    auto* values = reinterpret_cast<unsigned long*>(p.data.get());
    return std::vector<unsigned long>(values, values + p.count);
}

std::optional<std::string> X11Connection::text(::Window window, Atom property) const {
    Atom type = None;
    auto data = bytes(window, property, &type);
    if (!data) return std::nullopt;
    if (type == XA_STRING) return latin1ToUtf8(*data);
    // Another program's property: its UTF-8 is its word only.
    return text::repairUtf8(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

std::string latin1ToUtf8(const std::vector<unsigned char>& latin1) {
    std::string out;
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

Subscription X11Connection::addHandler(std::function<void(XEvent&)> handler) {
    const auto id = nextHandler_++;
    auto next = std::make_shared<std::vector<std::pair<std::uint64_t, std::function<void(XEvent&)>>>>(*handlers_);
    next->emplace_back(id, std::move(handler));
    handlers_ = std::move(next);
    return Subscription([this, id] {
        auto remaining = std::make_shared<std::vector<std::pair<std::uint64_t, std::function<void(XEvent&)>>>>(*handlers_);
        std::erase_if(*remaining, [id](const auto& entry) { return entry.first == id; });
        handlers_ = std::move(remaining);
    });
}

void X11Connection::dispatchPending() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        const bool cookie = event.type == GenericEvent && XGetEventData(display_, &event.xcookie);
        if (randrEventBase_ > 0 && event.type == randrEventBase_ + RRScreenChangeNotify) globalOrigin_.reset();
        // The list as it was: a handler may add or remove handlers.
        auto handlers = handlers_;
        for (auto& [id, handler] : *handlers) handler(event);
        if (cookie) XFreeEventData(display_, &event.xcookie);
    }
}

Subscription X11Connection::attach(GLibDispatcher& dispatcher) {
    return dispatcher.watchReadable(
        ConnectionNumber(display_), [this] { return XEventsQueued(display_, QueuedAlready) > 0; },
        [this] { dispatchPending(); });
}

std::optional<XEvent> X11Connection::waitFor(const std::function<bool(const XEvent&)>& match, Duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto predicate = [](Display*, XEvent* event, XPointer arg) -> Bool {
        return (*reinterpret_cast<const std::function<bool(const XEvent&)>*>(arg))(*event) ? True : False;
    };
    for (;;) {
        XEvent event;
        if (XCheckIfEvent(display_, &event, predicate, reinterpret_cast<XPointer>(const_cast<std::function<bool(const XEvent&)>*>(&match))))
            return event;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
}

Point X11Connection::pointer() const {
    ::Window rootReturn = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display_, root_, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
    return toGlobal(Point{double(x), double(y)});
}

Point X11Connection::globalOrigin() const {
    if (randrEventBase_ < 0) {
        int errorBase = 0;
        if (XRRQueryExtension(display_, &randrEventBase_, &errorBase))
            XRRSelectInput(display_, root_, RRScreenChangeNotifyMask);
        else
            randrEventBase_ = 0;
    }
    if (!globalOrigin_) globalOrigin_ = rootMonitors(*this).front().origin;
    return *globalOrigin_;
}

Point X11Connection::toGlobal(Point root) const {
    const Point origin = globalOrigin();
    return {root.x - origin.x, root.y - origin.y};
}

Point X11Connection::toRoot(Point global) const {
    const Point origin = globalOrigin();
    return {global.x + origin.x, global.y + origin.y};
}

Time X11Connection::serverTime(::Window window) {
    const Atom property = atom("_QUILLORY_TIMESTAMP");
    XChangeProperty(display_, window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    auto event = waitFor(
        [window, property](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property;
        },
        std::chrono::seconds(1));
    return event ? event->xproperty.time : CurrentTime;
}

X11Connection::ErrorTrap::ErrorTrap(X11Connection& connection) : connection_(connection) {
    XSync(connection_.display_, False);
    errors_ = connection_.errors_;
}

bool X11Connection::ErrorTrap::failed() {
    XSync(connection_.display_, False);
    return connection_.errors_ != errors_;
}

} // namespace quillory::x11
