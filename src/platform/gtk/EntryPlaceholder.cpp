#include "platform/gtk/EntryPlaceholder.h"

namespace quillory::gtk {

namespace {

gboolean drawPlaceholder(GtkWidget* widget, cairo_t* cr, gpointer) {
    auto* entry = GTK_ENTRY(widget);
    const char* placeholder = gtk_entry_get_placeholder_text(entry);
    // Unfocused, GTK draws it; with text, there is none to draw.
    if (!placeholder || !*placeholder || !gtk_widget_has_focus(widget) || gtk_entry_get_text_length(entry) > 0)
        return FALSE;
    gint x = 0, y = 0;
    gtk_entry_get_layout_offsets(entry, &x, &y);
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, placeholder);
    GdkRGBA colour;
    auto* context = gtk_widget_get_style_context(widget);
    gtk_style_context_get_color(context, gtk_style_context_get_state(context), &colour);
    cairo_save(cr);
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha * 0.55);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    return FALSE;
}

} // namespace

void keepPlaceholderWhileFocused(GtkEntry* entry) {
    g_signal_connect_after(entry, "draw", G_CALLBACK(drawPlaceholder), nullptr);
}

} // namespace quillory::gtk
