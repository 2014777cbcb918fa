#include "platform/gtk/Sheets.h"

#include "platform/gtk/NativeWindow.h"

namespace quillory::gtk {

GtkWindow* gtkWindowOf(platform::Window& window) {
    auto* native = dynamic_cast<NativeWindow*>(&window);
    return native ? native->gtkWindow() : nullptr;
}

void attachAsSheet(GtkWindow* sheet, GtkWindow* parent) {
    if (!gtk_window_has_group(parent)) {
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, parent);
        g_object_unref(group); // the window keeps it
    }
    gtk_window_group_add_window(gtk_window_get_group(parent), sheet);
    gtk_window_set_transient_for(sheet, parent);
    gtk_window_set_modal(sheet, TRUE);
    gtk_window_set_destroy_with_parent(sheet, TRUE);
    gtk_window_set_position(sheet, GTK_WIN_POS_CENTER_ON_PARENT);
}

} // namespace quillory::gtk
