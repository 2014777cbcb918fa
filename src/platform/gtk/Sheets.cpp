#include "platform/gtk/Sheets.h"

#include "platform/gtk/NativeWindow.h"

#include <algorithm>

namespace quillory::gtk {

GtkWindow* gtkWindowOf(platform::Window& window) {
    auto* native = dynamic_cast<NativeWindow*>(&window);
    return native ? native->gtkWindow() : nullptr;
}

namespace {

void centreOverOwner(GtkWidget* widget) {
    GtkWindow* self = GTK_WINDOW(widget);
    GtkWindow* owner = gtk_window_get_transient_for(self);
    if (!owner || !gtk_widget_get_visible(GTK_WIDGET(owner))) return;
    int x = 0, y = 0, width = 0, height = 0, ownWidth = 0, ownHeight = 0;
    gtk_window_get_position(owner, &x, &y);
    gtk_window_get_size(owner, &width, &height);
    // A size the sheet was given wins over what its content would like.
    gtk_window_get_default_size(self, &ownWidth, &ownHeight);
    if (ownWidth <= 0 || ownHeight <= 0) {
        GtkRequisition natural{};
        gtk_widget_get_preferred_size(widget, nullptr, &natural);
        if (gtk_widget_get_mapped(widget)) gtk_window_get_size(self, &natural.width, &natural.height);
        if (ownWidth <= 0) ownWidth = natural.width;
        if (ownHeight <= 0) ownHeight = natural.height;
    }
    gtk_window_move(self, x + std::max(0, (width - ownWidth) / 2), y + std::max(0, (height - ownHeight) / 2));
}

gboolean centredOnMap(GtkWidget* widget, GdkEvent*, gpointer) {
    centreOverOwner(widget);
    return FALSE;
}

gboolean centredOnOwnerChange(GtkWidget* sheet, GdkEvent*) {
    if (gtk_widget_get_visible(sheet)) centreOverOwner(sheet);
    return FALSE;
}

} // namespace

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
    // Placed by hand as well, and again whenever its window moves or resizes: the window manager would otherwise
    // leave a dialog at its parent's top-left corner, as it does when the parent is placed after the sheet shows.
    g_signal_connect_after(sheet, "realize", G_CALLBACK(centreOverOwner), nullptr);
    g_signal_connect_after(sheet, "map-event", G_CALLBACK(centredOnMap), nullptr);
    g_signal_connect_object(parent, "configure-event", G_CALLBACK(centredOnOwnerChange), sheet,
                            GConnectFlags(G_CONNECT_AFTER | G_CONNECT_SWAPPED));
}

} // namespace quillory::gtk
