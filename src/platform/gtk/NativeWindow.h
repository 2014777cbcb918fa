#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace quillory::gtk {

// Set (as object data) on a window that answers its keys itself: the main menu's key equivalents are not attached
// to it.
inline constexpr const char* ownKeysKey = "quillory-own-keys";

// What the GTK services that attach to one of the program's windows (sheets, panels, popovers, menus at a view)
// need of it. The GTK window service's windows implement it beside `platform::Window`; a service reaches it
// with a dynamic_cast of the window it was given.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual GtkWindow* gtkWindow() const = 0;
    // The widget rendered for the content's node of that id; the content's root widget for an empty id;
    // null when no such node is rendered.
    virtual GtkWidget* widgetForNode(std::string_view nodeId) const = 0;
};

} // namespace quillory::gtk
