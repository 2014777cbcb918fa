#include "platform/gtk/Sheets.h"

#include "platform/gtk/NativeWindow.h"

#include <algorithm>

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
    // Placed by hand as well, once its size is known: the window manager would otherwise put a dialog at the
    // parent's top-left corner.
    g_signal_connect_after(sheet, "realize", G_CALLBACK((+[](GtkWidget* widget, gpointer) {
        GtkWindow* self = GTK_WINDOW(widget);
        GtkWindow* owner = gtk_window_get_transient_for(self);
        if (!owner || !gtk_widget_get_visible(GTK_WIDGET(owner))) return;
        int x = 0, y = 0, width = 0, height = 0, ownWidth = 0, ownHeight = 0;
        gtk_window_get_position(owner, &x, &y);
        gtk_window_get_size(owner, &width, &height);
        gtk_window_get_default_size(self, &ownWidth, &ownHeight);
        GtkRequisition natural{};
        gtk_widget_get_preferred_size(widget, nullptr, &natural);
        ownWidth = std::max(ownWidth, natural.width), ownHeight = std::max(ownHeight, natural.height);
        gtk_window_move(self, x + std::max(0, (width - ownWidth) / 2), y + std::max(0, (height - ownHeight) / 2));
    })), nullptr);
}

} // namespace quillory::gtk
