#pragma once

#include "platform/Window.h"

#include <gtk/gtk.h>

namespace quillory::gtk {

// The GTK window of one of the program's windows; null for a window the GTK window service did not make.
GtkWindow* gtkWindowOf(platform::Window& window);

// Makes `sheet` a sheet of `parent`, as an alert or a panel on one window is: transient for it, centred on it,
// going with it, and modal to it alone. The two share a window group of their own (the one the window already
// has, else a new one), so the program's other windows stay usable while the sheet waits.
void attachAsSheet(GtkWindow* sheet, GtkWindow* parent);

} // namespace quillory::gtk
