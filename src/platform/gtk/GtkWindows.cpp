#include "platform/gtk/GtkWindows.h"

#include "platform/EventTapHost.h"
#include "platform/KeyboardLayout.h"
#include "platform/x11/KeyCodes.h"

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

#include <algorithm>

namespace quillory::gtk {

namespace EventType = platform::EventType;

namespace {

// The modifier flag a modifier key stands for; 0 for other keys.
std::uint64_t flagOfModifierKey(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return platform::shiftModifierFlag;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return x11::controlModifierFlag;
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: case GDK_KEY_Meta_L: case GDK_KEY_Meta_R: return x11::optionModifierFlag;
    case GDK_KEY_Super_L: case GDK_KEY_Super_R: return x11::commandModifierFlag;
    case GDK_KEY_Caps_Lock: return platform::capsLockModifierFlag;
    default: return 0;
    }
}

// A key as the program's windows see it: a modifier key is a change of the held modifiers, with the flags after it.
platform::LocalEvent keyEvent(const GdkEventKey& key) {
    platform::LocalEvent out;
    const bool press = key.type == GDK_KEY_PRESS;
    out.keyCode = x11::keyCodeForXKeyCode(key.hardware_keycode).value_or(0);
    out.flags = x11::modifierFlagsForXState(key.state);
    if (const auto flag = flagOfModifierKey(key.keyval)) {
        out.type = EventType::flagsChanged;
        if (flag == platform::capsLockModifierFlag) {
            if (press) out.flags ^= flag;
        } else {
            out.flags = press ? (out.flags | flag) : (out.flags & ~flag);
        }
        return out;
    }
    out.type = press ? EventType::keyDown : EventType::keyUp;
    if (const gunichar c = gdk_keyval_to_unicode(key.keyval)) {
        char utf8[8] = {};
        out.characters.assign(utf8, static_cast<std::size_t>(g_unichar_to_utf8(c, utf8)));
    }
    return out;
}

platform::LocalEvent buttonEvent(const GdkEventButton& button, const x11::X11Connection& connection) {
    const bool press = button.type == GDK_BUTTON_PRESS;
    platform::LocalEvent out;
    out.type = button.button == 1   ? (press ? EventType::leftMouseDown : EventType::leftMouseUp)
               : button.button == 3 ? (press ? EventType::rightMouseDown : EventType::rightMouseUp)
                                    : (press ? EventType::otherMouseDown : EventType::otherMouseUp);
    out.flags = x11::modifierFlagsForXState(button.state);
    out.location = connection.toGlobal(Point{button.x_root, button.y_root});
    return out;
}

} // namespace


// ---- GtkWindows ----

GtkWindows::GtkWindows(x11::X11Connection& connection, x11::X11Screens& screens, MountContent mountContent)
    : connection_(connection), screens_(screens), mount_(std::move(mountContent)) {
    gdk_event_handler_set(&GtkWindows::handleEvent, this, nullptr);
}

GtkWindows::~GtkWindows() {
    gdk_event_handler_set(+[](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
}

std::shared_ptr<platform::Window> GtkWindows::create(platform::WindowSpec spec) {
    std::shared_ptr<GtkShellWindow> window(new GtkShellWindow(*this, std::move(spec)));
    std::erase_if(windows_, [](const auto& w) { return w.expired(); });
    windows_.push_back(window);
    return window;
}

std::vector<std::shared_ptr<platform::Window>> GtkWindows::all() const {
    std::vector<std::shared_ptr<platform::Window>> out;
    for (auto& weak : windows_)
        if (auto w = weak.lock()) out.push_back(std::move(w));
    return out;
}

void GtkWindows::setSkipTaskbar(bool skip) {
    skipTaskbar_ = skip;
    for (auto& weak : windows_)
        if (auto w = weak.lock()) gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w->window_), skip);
}

bool GtkWindows::activate() {
    for (auto* w : shownOrder_) {
        if (!gtk_widget_get_visible(w->window_) || !gtk_window_get_accept_focus(GTK_WINDOW(w->window_))) continue;
        gtk_window_present_with_time(GTK_WINDOW(w->window_), userTime());
        return true;
    }
    activationPending_ = true;
    return false;
}

guint32 GtkWindows::userTime() const {
    // The user's last event on the program's windows; before any, the server's time now, which the window manager
    // takes as a fresh request rather than focus stealing.
    GdkDisplay* display = gdk_display_get_default();
    if (const guint32 time = gdk_x11_display_get_user_time(display)) return time;
    for (auto* w : shownOrder_)
        if (GdkWindow* gdk = gtk_widget_get_window(w->window_)) return gdk_x11_get_server_time(gdk);
    for (auto& weak : windows_)
        if (auto w = weak.lock())
            if (GdkWindow* gdk = gtk_widget_get_window(w->window_)) return gdk_x11_get_server_time(gdk);
    return GDK_CURRENT_TIME;
}

GtkShellWindow* GtkWindows::windowOf(GdkWindow* window) const {
    if (!window) return nullptr;
    GdkWindow* toplevel = gdk_window_get_toplevel(window);
    for (auto& weak : windows_)
        if (auto w = weak.lock(); w && gtk_widget_get_window(w->window_) == toplevel) return w.get();
    return nullptr;
}

void GtkWindows::handleEvent(GdkEvent* event, gpointer data) {
    auto* self = static_cast<GtkWindows*>(data);
    GtkShellWindow* window = nullptr;
    std::optional<platform::LocalEvent> local;
    // Every surface GDK reads events for is one of the program's own: its windows, their sheets and menus.
    switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
        window = self->windowOf(event->key.window);
        local = keyEvent(event->key);
        break;
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        window = self->windowOf(event->button.window);
        local = buttonEvent(event->button, self->connection_);
        break;
    default: break;
    }
    if (!local) {
        gtk_main_do_event(event);
        return;
    }
    // Ahead of GTK: the program's local monitor, then the window's own filters; either may keep the event.
    auto alive = window ? window->alive_ : std::make_shared<bool>(true);
    if (self->monitor_ && !self->monitor_(*local)) return;
    if (!*alive || (window && !window->filter(*local))) return;
    // A press on the window's own surface is one no widget with a surface of its own (entries, buttons, the header)
    // can take: the background's. Gestures claim presses without stopping them, so it is told apart before GTK runs.
    const bool background = window && event->type == GDK_BUTTON_PRESS && gtk_get_event_widget(event) == window->window_;
    gtk_main_do_event(event);
    if (!window || !*alive) return;
    if (background) window->pressedBackground(event->button, *local);
    if (*alive) window->dispatched_.send(*local);
}

void adoptProgramIdentity(const std::string& bundleIdentifier) {
    g_set_prgname(bundleIdentifier.c_str());
    gdk_set_program_class(bundleIdentifier.c_str());
}

} // namespace quillory::gtk
