#include "platform/gtk/GtkQuickOpenWindow.h"

#include "platform/gtk/EntryPlaceholder.h"
#include "platform/gtk/NativeWindow.h"

#include <gdk/gdkkeysyms.h>

namespace quillory::gtk {

GtkQuickOpenWindow::GtkQuickOpenWindow(Queue& mainQueue, platform::QuickOpenOptions options,
                                       platform::QuickOpenDelegate& delegate, ViewReconciler::Options rowOptions)
    : queue_(mainQueue), options_(std::move(options)), delegate_(delegate), rowOptions_(std::move(rowOptions)) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // The main menu's key equivalents act in the program's other windows, not in the launcher.
    g_object_set_data(G_OBJECT(window_), ownKeysKey, GINT_TO_POINTER(1));
    g_object_ref_sink(window_);
    gtk_window_set_title(window_, options_.placeholder.c_str());
    gtk_window_set_decorated(window_, FALSE);
    gtk_window_set_keep_above(window_, TRUE);
    gtk_window_set_skip_taskbar_hint(window_, TRUE);
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_default_size(window_, static_cast<gint>(options_.width), -1);
    gtk_window_set_resizable(window_, FALSE);

    auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    auto& insets = options_.contentInsets;
    gtk_widget_set_margin_top(box, static_cast<gint>(insets.top));
    gtk_widget_set_margin_start(box, static_cast<gint>(insets.leading));
    gtk_widget_set_margin_bottom(box, static_cast<gint>(insets.bottom));
    gtk_widget_set_margin_end(box, static_cast<gint>(insets.trailing));
    entry_ = gtk_search_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), options_.placeholder.c_str());
    keepPlaceholderWhileFocused(GTK_ENTRY(entry_));
    gtk_widget_set_size_request(entry_, -1, static_cast<gint>(options_.searchFieldHeight));
    list_ = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(list_), GTK_SELECTION_BROWSE);
    gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(list_), TRUE);
    gtk_box_pack_start(GTK_BOX(box), entry_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), list_, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box);
    gtk_widget_show_all(box);

    g_signal_connect(entry_, "changed", G_CALLBACK(textChanged), this);
    g_signal_connect(entry_, "activate", G_CALLBACK(entryActivated), this);
    g_signal_connect(list_, "row-activated", G_CALLBACK(rowActivated), this);
    g_signal_connect(list_, "row-selected", G_CALLBACK(rowSelected), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(keyPressed), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(focusLost), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(deleted), this);
}

GtkQuickOpenWindow::~GtkQuickOpenWindow() {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(entry_, this);
    g_signal_handlers_disconnect_by_data(list_, this);
    rows_.clear();
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
}

void GtkQuickOpenWindow::show() {
    if (visible_) return;
    visible_ = true;
    clearing_ = true;
    gtk_entry_set_text(GTK_ENTRY(entry_), "");
    clearing_ = false;
    refresh();
    gtk_window_present(window_);
    gtk_widget_grab_focus(entry_);
}

void GtkQuickOpenWindow::close() {
    if (!visible_) return;
    visible_ = false;
    gtk_widget_hide(GTK_WIDGET(window_));
    delegate_.didClose();
}

void GtkQuickOpenWindow::refresh() {
    // The rows are drawn selected or not as they are made; the list box's selection signals meanwhile are not theirs.
    refreshing_ = true;
    // Rows go before their reconcilers: a row's container holds the reconciler's root.
    gtk_container_foreach(GTK_CONTAINER(list_), [](GtkWidget* row, gpointer) { gtk_widget_destroy(row); }, nullptr);
    rows_.clear();
    for (auto& item : delegate_.matches(gtk_entry_get_text(GTK_ENTRY(entry_)))) {
        if (rows_.size() == options_.resultCount) break;
        auto node = delegate_.rowView(item, rows_.empty());
        if (!node) continue;
        Row row;
        *row.selected = rows_.empty();
        // A row whose item no longer has a view keeps the one it had.
        row.host = std::make_unique<platform::ViewHost>(
            queue_, [this, item, selected = row.selected, last = std::move(*node)]() mutable {
                if (auto fresh = delegate_.rowView(item, *selected)) last = std::move(*fresh);
                return last;
            });
        row.host->renderNow();
        row.reconciler = std::make_unique<ViewReconciler>(*row.host, rowOptions_);
        row.item = std::move(item);
        auto* listRow = gtk_list_box_row_new();
        gtk_widget_set_size_request(listRow, -1, static_cast<gint>(options_.rowHeight));
        gtk_container_add(GTK_CONTAINER(listRow), row.reconciler->root());
        gtk_widget_show_all(listRow);
        gtk_list_box_insert(GTK_LIST_BOX(list_), listRow, -1);
        rows_.push_back(std::move(row));
    }
    if (auto* first = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list_), 0))
        gtk_list_box_select_row(GTK_LIST_BOX(list_), first);
    refreshing_ = false;
    gtk_widget_set_visible(list_, !rows_.empty());
    // The window shrinks to its rows.
    gtk_window_resize(window_, static_cast<gint>(options_.width), 1);
}

void GtkQuickOpenWindow::choose(std::size_t index, bool modifierFlag) {
    if (!visible_ || index >= rows_.size()) return;
    auto item = rows_[index].item;
    close();
    delegate_.itemChosen(item, modifierFlag);
}

void GtkQuickOpenWindow::textChanged(GtkEditable*, gpointer self) {
    auto* window = static_cast<GtkQuickOpenWindow*>(self);
    if (window->visible_ && !window->clearing_) window->refresh();
}

void GtkQuickOpenWindow::entryActivated(GtkEntry*, gpointer self) {
    auto* window = static_cast<GtkQuickOpenWindow*>(self);
    auto* selected = gtk_list_box_get_selected_row(GTK_LIST_BOX(window->list_));
    if (selected) window->choose(static_cast<std::size_t>(gtk_list_box_row_get_index(selected)), window->modifierHeld_);
}

void GtkQuickOpenWindow::rowSelected(GtkListBox*, GtkListBoxRow* row, gpointer self) {
    auto* window = static_cast<GtkQuickOpenWindow*>(self);
    if (window->refreshing_) return;
    const auto index = row ? gtk_list_box_row_get_index(row) : -1;
    for (std::size_t i = 0; i < window->rows_.size(); ++i) {
        auto& shown = window->rows_[i];
        const bool selected = static_cast<int>(i) == index;
        if (*shown.selected == selected) continue;
        *shown.selected = selected;
        shown.host->renderNow();
    }
}

void GtkQuickOpenWindow::rowActivated(GtkListBox*, GtkListBoxRow* row, gpointer self) {
    auto* window = static_cast<GtkQuickOpenWindow*>(self);
    GdkModifierType state{};
    bool control = gtk_get_current_event_state(&state) && (state & GDK_CONTROL_MASK);
    window->choose(static_cast<std::size_t>(gtk_list_box_row_get_index(row)), control);
}

gboolean GtkQuickOpenWindow::keyPressed(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<GtkQuickOpenWindow*>(self);
    window->modifierHeld_ = (event->state & GDK_CONTROL_MASK) != 0;
    auto* list = GTK_LIST_BOX(window->list_);
    switch (event->keyval) {
    case GDK_KEY_Escape:
        window->close();
        return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        // Taken before the window's accelerators see it: Return with Control or Alt held is the launcher's own
        // (an entry's activate takes plain Return only).
        if (!(event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) return FALSE;
        if (auto* selected = gtk_list_box_get_selected_row(list))
            window->choose(static_cast<std::size_t>(gtk_list_box_row_get_index(selected)), window->modifierHeld_);
        return TRUE;
    case GDK_KEY_Up:
    case GDK_KEY_Down: {
        auto* selected = gtk_list_box_get_selected_row(list);
        int index = selected ? gtk_list_box_row_get_index(selected) : -1;
        index += event->keyval == GDK_KEY_Down ? 1 : -1;
        if (auto* next = gtk_list_box_get_row_at_index(list, index)) gtk_list_box_select_row(list, next);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

gboolean GtkQuickOpenWindow::focusLost(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkQuickOpenWindow*>(self)->close();
    return FALSE;
}

gboolean GtkQuickOpenWindow::deleted(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkQuickOpenWindow*>(self)->close();
    return TRUE;
}

} // namespace quillory::gtk
