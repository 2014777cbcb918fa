/* The application the desktop tests start and drive. It writes one line to standard output for everything it
 * receives, so a test asserts on what the application itself saw:
 *   ready                          the window is shown (before its first geometry lines)
 *   geometry <name> x y w h        a widget's place on the screen (root coordinates), after every move or resize
 *   key-press <keysym> <state>     a key press that reached the window (key symbol name, modifier mask)
 *   key-release <keysym> <state>
 *   clicked <label>                a button or toolbar button
 *   toggled <new label> on|off     a check box, after its label changed
 *   menu <label>                   a menu item
 *   focus entry                    the entry took the keyboard focus
 *   text <entry text>              the entry's text after every change
 *   password <length>              the password entry's length after every change
 *   focus password                 the password entry took the keyboard focus
 *   list <row> <row> ...           the list's order after every change
 *   selected <row>                 a list row was selected
 * Geometry lines name the window, "Click Me", "entry", "password", "Wi-Fi", the tool buttons, each list row ("row <text>") and,
 * while a menu is open, its items ("menu-item <label>").
 * Options: --title TEXT sets the window title; --rows N adds N more list rows "Row1" … "RowN" (for benchmarks);
 * --at X Y places the window there (root coordinates). SIGUSR1 opens a second, empty window titled "Second" and
 * logs "second window".
 * --tree-view adds a tree view of three rows and two columns ("Name", "Size": Apple 1, Banana 2, Cherry 3); a row
 * chosen in it is logged as "tree-selected <name>".
 * --message-dialog adds a text view and, once the window is shown, a message dialog "Save changes?" over it with
 * the buttons "Discard" and "Cancel" ("dialog <button>" when one is chosen).
 * --print-tool inserts a toolbar button "Print" before "Save".
 * --scrolled puts the list in a scrolled pane 300 pixels high, scrolled to its middle ("scrolled" once it is).
 * --changed starts it as a later version would: the window elsewhere and smaller, the list reordered with an item
 * above the old second row, Wi-Fi already on.
 * --widgets adds, below the list, a notebook (tabs "General", "Options"), a combo box, a tree view with column
 * headers and a scrolled list of 30 rows "Entry 1" … "Entry 30"; --widgets-changed adds them as a later version
 * would: the tabs, the buttons on the Options page, the combo box's items, the tree view's columns and the
 * scrolled list's rows each in another order. They log:
 *   page <title>                   the notebook switched to a page
 *   combo <item>                   the combo box's choice changed
 *   popup-shown <n>                the combo box's pop-up was shown for the n-th time, its items' places given
 *   header <title>                 a column header was clicked
 *   picked <row>                   a row of the scrolled list was selected
 * and give the geometry lines "tab <title>", the shown page's buttons by their labels, "combo", "header <title>" and,
 * while the combo box's pop-up is open, "menu-item <item>"; the scrolled list's rows are "entry <text>";
 * their buttons log "clicked <label>". */
#include <gdk/gdkkeysyms.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* ui =
    "<interface>"
    " <object class='GtkWindow' id='window'>"
    "  <property name='default-width'>640</property><property name='default-height'>480</property>"
    "  <child><object class='GtkBox' id='content'><property name='orientation'>vertical</property>"
    "   <child><object class='GtkMenuBar' id='menubar'>"
    "    <child><object class='GtkMenuItem'><property name='label'>File</property>"
    "     <child type='submenu'><object class='GtkMenu'>"
    "      <child><object class='GtkMenuItem' id='menu-new'><property name='label'>New Item</property></object></child>"
    "      <child><object class='GtkMenuItem' id='menu-quit'><property name='label'>Quit</property></object></child>"
    "     </object></child></object></child>"
    "    <child><object class='GtkMenuItem' id='menu-edit'><property name='label'>Edit</property>"
    "     <child type='submenu'><object class='GtkMenu' id='edit-menu'>"
    "      <child><object class='GtkMenuItem' id='menu-clear'><property name='label'>Clear Text</property></object></child>"
    "      <child><object class='GtkMenuItem' id='menu-insert'><property name='label'>Insert</property>"
    "       <child type='submenu'><object class='GtkMenu' id='insert-menu'>"
    "        <child><object class='GtkMenuItem' id='menu-signature'><property name='label'>Signature</property></object></child>"
    "       </object></child></object></child>"
    "     </object></child></object></child>"
    "   </object></child>"
    "   <child><object class='GtkToolbar' id='toolbar'>"
    "    <child><object class='GtkToolButton' id='tool-add'><property name='label'>Add</property></object></child>"
    "    <child><object class='GtkToolButton' id='tool-up'><property name='label'>Move Up</property></object></child>"
    "    <child><object class='GtkToolButton' id='tool-down'><property name='label'>Move Down</property></object></child>"
    "    <child><object class='GtkToolButton' id='tool-save'><property name='label'>Save</property></object></child>"
    "   </object></child>"
    "   <child><object class='GtkBox'><property name='spacing'>6</property>"
    "    <child><object class='GtkLabel' id='name-label'><property name='label'>_Name:</property>"
    "     <property name='use-underline'>True</property><property name='mnemonic-widget'>entry</property></object></child>"
    "    <child><object class='GtkEntry' id='entry'><property name='placeholder-text'>Type here</property></object>"
    "     <packing><property name='expand'>True</property></packing></child>"
    "   </object></child>"
    "   <child><object class='GtkBox'><property name='spacing'>6</property>"
    "    <child><object class='GtkLabel'><property name='label'>Password:</property></object></child>"
    "    <child><object class='GtkEntry' id='password'><property name='visibility'>False</property></object>"
    "     <packing><property name='expand'>True</property></packing></child>"
    "   </object></child>"
    "   <child><object class='GtkCheckButton' id='wifi'><property name='label'>Turn On Wi-Fi</property></object></child>"
    "   <child><object class='GtkCheckButton' id='bluetooth'><property name='label'>Turn On Bluetooth</property></object></child>"
    "   <child><object class='GtkButton' id='click-me'><property name='label'>Click Me</property></object></child>"
    "   <child><object class='GtkListBox' id='list'></object>"
    "    <packing><property name='expand'>True</property></packing></child>"
    "  </object></child>"
    " </object>"
    "</interface>";

static GtkBuilder* builder;
static int addedRows;
static GtkWidget* notebook; // with the other widgets of --widgets; none without
static GtkWidget* combo;
static GtkWidget* columns;
static GtkWidget* longList;

static void emit(const char* format, ...) G_GNUC_PRINTF(1, 2);
static void emit(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    fflush(stdout);
}

static GtkWidget* widget(const char* id) { return GTK_WIDGET(gtk_builder_get_object(builder, id)); }

static const char* rowText(GtkListBoxRow* row) { return gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(row)))); }

static void emitList(void) {
    GString* line = g_string_new("list");
    GList* rows = gtk_container_get_children(GTK_CONTAINER(widget("list")));
    for (GList* r = rows; r; r = r->next) g_string_append_printf(line, " %s", rowText(GTK_LIST_BOX_ROW(r->data)));
    g_list_free(rows);
    emit("%s", line->str);
    g_string_free(line, TRUE);
}

static void addRow(const char* text) {
    GtkWidget* label = gtk_label_new(text);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_list_box_insert(GTK_LIST_BOX(widget("list")), label, -1);
    gtk_widget_show_all(widget("list"));
}

static void moveSelected(int delta) {
    GtkListBox* list = GTK_LIST_BOX(widget("list"));
    GtkListBoxRow* row = gtk_list_box_get_selected_row(list);
    if (!row) return;
    int index = gtk_list_box_row_get_index(row) + delta;
    int count = (int)g_list_length(gtk_container_get_children(GTK_CONTAINER(list)));
    if (index < 0 || index >= count) return;
    g_object_ref(row);
    gtk_container_remove(GTK_CONTAINER(list), GTK_WIDGET(row));
    gtk_list_box_insert(list, GTK_WIDGET(row), index);
    gtk_list_box_select_row(list, row);
    g_object_unref(row);
    emitList();
}

static void onToolClicked(GtkToolButton* button, gpointer data) {
    emit("clicked %s", gtk_tool_button_get_label(button));
    const char* id = data;
    if (strcmp(id, "tool-add") == 0) {
        char text[32];
        snprintf(text, sizeof text, "Item%d", ++addedRows);
        addRow(text);
        emitList();
    } else if (strcmp(id, "tool-save") != 0) {
        moveSelected(strcmp(id, "tool-up") == 0 ? -1 : 1);
    }
}

static void onButtonClicked(GtkButton* button, gpointer data) {
    (void)data;
    emit("clicked %s", gtk_button_get_label(button));
}

// The label says what the box does next: "Turn On X" while off, "Turn Off X" while on.
static void onToggled(GtkToggleButton* box, gpointer data) {
    const char* subject = data;
    gboolean on = gtk_toggle_button_get_active(box);
    char label[64];
    snprintf(label, sizeof label, "Turn %s %s", on ? "Off" : "On", subject);
    gtk_button_set_label(GTK_BUTTON(box), label);
    emit("toggled %s %s", label, on ? "on" : "off");
}

static void onMenu(GtkMenuItem* item, gpointer data) {
    (void)data;
    const char* label = gtk_menu_item_get_label(item);
    emit("menu %s", label);
    if (strcmp(label, "Quit") == 0) gtk_main_quit();
    if (strcmp(label, "New Item") == 0) {
        addRow("New");
        emitList();
    }
    if (strcmp(label, "Clear Text") == 0) gtk_entry_set_text(GTK_ENTRY(widget("entry")), "");
}

static void onRowSelected(GtkListBox* list, GtkListBoxRow* row, gpointer data) {
    (void)list;
    (void)data;
    if (row) emit("selected %s", rowText(row));
}

static void onEntryChanged(GtkEditable* entry, gpointer data) {
    (void)data;
    emit("text %s", gtk_entry_get_text(GTK_ENTRY(entry)));
}

static void onPasswordChanged(GtkEditable* entry, gpointer data) {
    (void)data;
    emit("password %u", (unsigned)gtk_entry_get_text_length(GTK_ENTRY(entry)));
}

static gboolean onPasswordFocus(GtkWidget* entry, GdkEvent* event, gpointer data) {
    (void)entry, (void)event, (void)data;
    emit("focus password");
    return FALSE;
}

static gboolean onEntryFocus(GtkWidget* entry, GdkEvent* event, gpointer data) {
    (void)entry;
    (void)event;
    (void)data;
    emit("focus entry");
    return FALSE;
}

static gboolean onKey(GtkWidget* window, GdkEventKey* event, gpointer data) {
    (void)window;
    (void)data;
    const char* name = gdk_keyval_name(event->keyval);
    emit("%s %s %u", event->type == GDK_KEY_PRESS ? "key-press" : "key-release", name ? name : "none", event->state);
    return FALSE;
}

static void emitGeometry(const char* name, GtkWidget* w) {
    GdkWindow* window = gtk_widget_get_window(w);
    if (!window) return;
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    if (!gtk_widget_get_has_window(w)) {
        x += a.x;
        y += a.y;
    }
    emit("geometry %s %d %d %d %d", name, x, y, a.width, a.height);
}

// The widgets of --widgets: a notebook with two pages, a combo box and a tree view whose columns have headers.
static gboolean emitAllGeometry(gpointer data);
static const char* listRowText(GtkWidget* child);
static void emitChildGeometry(GtkWidget* container, const char* kind, const char* (*text)(GtkWidget*));

static void onPageSwitched(GtkNotebook* book, GtkWidget* page, guint index, gpointer data) {
    (void)index;
    (void)data;
    emit("page %s", gtk_notebook_get_tab_label_text(book, page));
    // The page's buttons have their places once it is shown.
    g_idle_add(emitAllGeometry, NULL);
}

static void onComboChanged(GtkComboBox* box, gpointer data) {
    (void)data;
    gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(box));
    if (text) emit("combo %s", text);
    g_free(text);
}

// The pop-up's items have a place once it is shown; they are the model's rows, in order.
static gboolean emitComboMenuGeometry(gpointer data) {
    (void)data;
    GtkWidget* menu = gtk_accessible_get_widget(GTK_ACCESSIBLE(gtk_combo_box_get_popup_accessible(GTK_COMBO_BOX(combo))));
    if (!menu || !GTK_IS_CONTAINER(menu)) return G_SOURCE_REMOVE;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    int row = 0;
    for (GList* i = items; i; i = i->next, ++row) {
        GtkTreeIter iter;
        if (!gtk_tree_model_iter_nth_child(model, &iter, NULL, row)) break;
        gchar* text = NULL;
        gtk_tree_model_get(model, &iter, 0, &text, -1);
        char name[96];
        snprintf(name, sizeof name, "menu-item %s", text ? text : "");
        g_free(text);
        emitGeometry(name, GTK_WIDGET(i->data));
    }
    g_list_free(items);
    static unsigned shown = 0;
    emit("popup-shown %u", ++shown);
    return G_SOURCE_REMOVE;
}

static void onComboPopup(GObject* box, GParamSpec* spec, gpointer data) {
    (void)spec;
    (void)data;
    gboolean shown = FALSE;
    g_object_get(box, "popup-shown", &shown, NULL);
    if (shown) g_timeout_add(100, emitComboMenuGeometry, NULL);
}

static void onLongListRowSelected(GtkListBox* list, GtkListBoxRow* row, gpointer data) {
    (void)list;
    (void)data;
    if (row) emit("picked %s", rowText(row));
}

static void onHeaderClicked(GtkTreeViewColumn* column, gpointer data) {
    (void)data;
    emit("header %s", gtk_tree_view_column_get_title(column));
}

static GtkWidget* notebookPage(const char* const* buttons, size_t count) {
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    for (size_t i = 0; i < count; ++i) {
        GtkWidget* button = gtk_button_new_with_label(buttons[i]);
        g_signal_connect(button, "clicked", G_CALLBACK(onButtonClicked), NULL);
        gtk_box_pack_start(GTK_BOX(page), button, FALSE, FALSE, 0);
    }
    return page;
}

static void addWidgets(GtkBox* content, gboolean changed) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    notebook = gtk_notebook_new();
    const char* general[] = {"Reset"};
    const char* options[] = {"Defaults", "Apply"};
    const char* optionsChanged[] = {"Apply", "Preview", "Defaults"};
    GtkWidget* generalPage = notebookPage(general, G_N_ELEMENTS(general));
    GtkWidget* optionsPage = changed ? notebookPage(optionsChanged, G_N_ELEMENTS(optionsChanged))
                                     : notebookPage(options, G_N_ELEMENTS(options));
    GtkWidget* pages[] = {changed ? optionsPage : generalPage, changed ? generalPage : optionsPage};
    gtk_widget_show_all(generalPage);
    gtk_widget_show_all(optionsPage);
    for (size_t i = 0; i < G_N_ELEMENTS(pages); ++i)
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), pages[i],
                                 gtk_label_new(pages[i] == generalPage ? "General" : "Options"));
    // Both versions start on the General page.
    gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), changed ? 1 : 0);
    g_signal_connect(notebook, "switch-page", G_CALLBACK(onPageSwitched), NULL);
    gtk_box_pack_start(GTK_BOX(row), notebook, TRUE, TRUE, 0);

    combo = gtk_combo_box_text_new();
    const char* items[] = {"Rich text", "Plain text", "Markdown"};
    for (size_t i = 0; i < G_N_ELEMENTS(items); ++i)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), items[changed ? G_N_ELEMENTS(items) - 1 - i : i]);
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), changed ? 2 : 0);
    g_signal_connect(combo, "changed", G_CALLBACK(onComboChanged), NULL);
    g_signal_connect(combo, "notify::popup-shown", G_CALLBACK(onComboPopup), NULL);
    gtk_box_pack_start(GTK_BOX(row), combo, FALSE, FALSE, 0);

    GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
    const char* files[][2] = {{"notes.txt", "4 KB"}, {"photo.png", "2 MB"}};
    for (size_t i = 0; i < G_N_ELEMENTS(files); ++i)
        gtk_list_store_insert_with_values(store, NULL, -1, 0, files[i][0], 1, files[i][1], -1);
    columns = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    const char* titles[] = {"Name", "Size"};
    for (size_t i = 0; i < G_N_ELEMENTS(titles); ++i) {
        const size_t c = changed ? G_N_ELEMENTS(titles) - 1 - i : i;
        GtkTreeViewColumn* column =
            gtk_tree_view_column_new_with_attributes(titles[c], gtk_cell_renderer_text_new(), "text", (int)c, NULL);
        gtk_tree_view_column_set_clickable(column, TRUE);
        g_signal_connect(column, "clicked", G_CALLBACK(onHeaderClicked), NULL);
        gtk_tree_view_append_column(GTK_TREE_VIEW(columns), column);
    }
    gtk_box_pack_start(GTK_BOX(row), columns, FALSE, FALSE, 0);

    // A list longer than its scroll pane shows.
    GtkWidget* pane = gtk_scrolled_window_new(NULL, NULL);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(pane), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_size_request(pane, 110, 73);
    longList = gtk_list_box_new();
    for (int i = 1; i <= 30; ++i) {
        char text[32];
        snprintf(text, sizeof text, "Entry %d", changed ? 31 - i : i);
        GtkWidget* label = gtk_label_new(text);
        gtk_widget_set_halign(label, GTK_ALIGN_START);
        gtk_list_box_insert(GTK_LIST_BOX(longList), label, -1);
    }
    g_signal_connect(longList, "row-selected", G_CALLBACK(onLongListRowSelected), NULL);
    gtk_container_add(GTK_CONTAINER(pane), longList);
    gtk_box_pack_start(GTK_BOX(row), pane, FALSE, FALSE, 0);
    gtk_box_pack_start(content, row, FALSE, FALSE, 0);
}

static void emitWidgetsGeometry(void) {
    if (!notebook) return;
    for (int i = 0; i < gtk_notebook_get_n_pages(GTK_NOTEBOOK(notebook)); ++i) {
        GtkWidget* tab = gtk_notebook_get_tab_label(GTK_NOTEBOOK(notebook), gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), i));
        char name[96];
        snprintf(name, sizeof name, "tab %s", gtk_label_get_text(GTK_LABEL(tab)));
        emitGeometry(name, tab);
    }
    // The buttons of the page shown, by their labels.
    GtkWidget* page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook)));
    GList* buttons = gtk_container_get_children(GTK_CONTAINER(page));
    for (GList* b = buttons; b; b = b->next) emitGeometry(gtk_button_get_label(GTK_BUTTON(b->data)), GTK_WIDGET(b->data));
    g_list_free(buttons);
    emitGeometry("combo", combo);
    for (int i = 0; i < (int)gtk_tree_view_get_n_columns(GTK_TREE_VIEW(columns)); ++i) {
        GtkWidget* header = gtk_tree_view_column_get_button(gtk_tree_view_get_column(GTK_TREE_VIEW(columns), i));
        char name[96];
        snprintf(name, sizeof name, "header %s", gtk_tree_view_column_get_title(gtk_tree_view_get_column(GTK_TREE_VIEW(columns), i)));
        emitGeometry(name, header);
    }
    emitChildGeometry(longList, "entry", listRowText);
}

static const char* listRowText(GtkWidget* child) { return rowText(GTK_LIST_BOX_ROW(child)); }
static const char* menuItemText(GtkWidget* child) { return gtk_menu_item_get_label(GTK_MENU_ITEM(child)); }

// One geometry line per child, named "<kind> <its text>".
static void emitChildGeometry(GtkWidget* container, const char* kind, const char* (*text)(GtkWidget*)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* c = children; c; c = c->next) {
        char name[96];
        snprintf(name, sizeof name, "%s %s", kind, text(GTK_WIDGET(c->data)));
        emitGeometry(name, GTK_WIDGET(c->data));
    }
    g_list_free(children);
}

static gboolean emitAllGeometry(gpointer data) {
    (void)data;
    static gboolean announced;
    if (!announced) emit("ready");
    announced = TRUE;
    emitGeometry("window", widget("window"));
    emitGeometry("Click Me", widget("click-me"));
    emitGeometry("entry", widget("entry"));
    emitGeometry("password", widget("password"));
    emitGeometry("Wi-Fi", widget("wifi"));
    emitGeometry("Edit", widget("menu-edit"));
    const char* tools[] = {"tool-add", "tool-up", "tool-down", "tool-save"};
    for (size_t i = 0; i < G_N_ELEMENTS(tools); ++i)
        emitGeometry(gtk_tool_button_get_label(GTK_TOOL_BUTTON(widget(tools[i]))), widget(tools[i]));
    emitChildGeometry(widget("list"), "row", listRowText);
    emitWidgetsGeometry();
    return G_SOURCE_REMOVE;
}

// A menu's items have a place only while it is open.
static gboolean emitMenuGeometry(gpointer data) {
    emitChildGeometry(GTK_WIDGET(data), "menu-item", menuItemText);
    return G_SOURCE_REMOVE;
}

static gboolean onMenuMapped(GtkWidget* menu, GdkEvent* event, gpointer data) {
    (void)event;
    (void)data;
    g_timeout_add(50, emitMenuGeometry, menu);
    return FALSE;
}

static void onAllocated(GtkWidget* window, GdkRectangle* allocation, gpointer data) {
    (void)window;
    (void)allocation;
    (void)data;
    g_idle_add(emitAllGeometry, NULL);
}

static void onTreeSelection(GtkTreeSelection* selection, gpointer data) {
    (void)data;
    GtkTreeModel* model = NULL;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return;
    gchar* name = NULL;
    gtk_tree_model_get(model, &iter, 0, &name, -1);
    emit("tree-selected %s", name);
    g_free(name);
}
static void addTreeView(void) {
    GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
    const char* rows[][2] = {{"Apple", "1"}, {"Banana", "2"}, {"Cherry", "3"}};
    for (size_t i = 0; i < G_N_ELEMENTS(rows); ++i) gtk_list_store_insert_with_values(store, NULL, -1, 0, rows[i][0], 1, rows[i][1], -1);
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    const char* titles[] = {"Name", "Size"};
    for (int c = 0; c < 2; ++c)
        gtk_tree_view_append_column(GTK_TREE_VIEW(view), gtk_tree_view_column_new_with_attributes(titles[c], gtk_cell_renderer_text_new(), "text", c, NULL));
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
    gtk_tree_selection_unselect_all(selection);
    g_signal_connect(selection, "changed", G_CALLBACK(onTreeSelection), NULL);
    gtk_box_pack_start(GTK_BOX(widget("content")), view, FALSE, FALSE, 0);
}

static void onDialogResponse(GtkDialog* dialog, gint response, gpointer data) {
    (void)data;
    emit("dialog %s", response == 1 ? "Discard" : response == 2 ? "Cancel" : "closed");
    gtk_widget_destroy(GTK_WIDGET(dialog));
}
static gboolean showMessageDialog(gpointer data) {
    (void)data;
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(widget("window")), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_NONE, "Save changes?");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Discard", 1, "Cancel", 2, NULL);
    g_signal_connect(dialog, "response", G_CALLBACK(onDialogResponse), NULL);
    gtk_widget_show_all(dialog);
    emit("dialog shown");
    return G_SOURCE_REMOVE;
}
static void addTextViewWithADialog(void) {
    GtkWidget* view = gtk_text_view_new();
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "A document behind the dialog.", -1);
    gtk_widget_set_size_request(view, -1, 200);
    gtk_box_pack_start(GTK_BOX(widget("content")), view, TRUE, TRUE, 0);
    g_timeout_add(500, showMessageDialog, NULL);
}

// The list inside a scrolled pane, scrolled halfway down once the window is laid out.
static gboolean scrollToMiddle(gpointer pane) {
    GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(pane));
    const double range = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
    if (range <= 0) return G_SOURCE_CONTINUE;
    gtk_adjustment_set_value(adjustment, gtk_adjustment_get_lower(adjustment) + range / 2);
    emit("scrolled");
    return G_SOURCE_REMOVE;
}
static void putListInAScrolledPane(void) {
    GtkWidget* list = widget("list");
    GtkWidget* box = gtk_widget_get_parent(list);
    g_object_ref(list);
    gtk_container_remove(GTK_CONTAINER(box), list);
    GtkWidget* pane = gtk_scrolled_window_new(NULL, NULL);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(pane), 300);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(pane), 300);
    gtk_container_add(GTK_CONTAINER(pane), list);
    g_object_unref(list);
    gtk_box_pack_start(GTK_BOX(box), pane, TRUE, TRUE, 0);
    g_timeout_add(200, scrollToMiddle, pane);
}

static gboolean onConfigure(GtkWidget* window, GdkEvent* event, gpointer data) {
    (void)window;
    (void)event;
    (void)data;
    // After the resize has been laid out.
    g_idle_add(emitAllGeometry, NULL);
    return FALSE;
}

static gboolean openSecondWindow(gpointer data) {
    (void)data;
    GtkWidget* second = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(second), "Second");
    gtk_window_set_default_size(GTK_WINDOW(second), 300, 200);
    gtk_window_move(GTK_WINDOW(second), 760, 60);
    gtk_widget_show_all(second);
    emit("second window");
    return G_SOURCE_CONTINUE;
}

int main(int argc, char** argv) {
    setvbuf(stdout, NULL, _IOLBF, 0);
    gtk_init(&argc, &argv);
    const char* title = "Quillory Test App";
    gboolean changed = FALSE;
    int extraRows = 0, atX = -1, atY = -1;
    int widgets = 0; // 1 as they are, 2 as a later version has them
    gboolean scrolled = FALSE, treeView = FALSE, messageDialog = FALSE, printTool = FALSE;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--title") == 0 && i + 1 < argc) title = argv[++i];
        else if (strcmp(argv[i], "--rows") == 0 && i + 1 < argc) extraRows = atoi(argv[++i]);
        else if (strcmp(argv[i], "--changed") == 0) changed = TRUE;
        else if (strcmp(argv[i], "--at") == 0 && i + 2 < argc) {
            atX = atoi(argv[++i]);
            atY = atoi(argv[++i]);
        }
        else if (strcmp(argv[i], "--widgets") == 0) widgets = 1;
        else if (strcmp(argv[i], "--widgets-changed") == 0) widgets = 2;
        else if (strcmp(argv[i], "--scrolled") == 0) scrolled = TRUE;
        else if (strcmp(argv[i], "--tree-view") == 0) treeView = TRUE;
        else if (strcmp(argv[i], "--message-dialog") == 0) messageDialog = TRUE;
        else if (strcmp(argv[i], "--print-tool") == 0) printTool = TRUE;
    }

    builder = gtk_builder_new_from_string(ui, -1);
    GtkWidget* window = widget("window");
    gtk_window_set_title(GTK_WINDOW(window), title);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), NULL);
    g_signal_connect(window, "key-release-event", G_CALLBACK(onKey), NULL);
    g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), NULL);
    // A resize reaches the widgets' allocations after the configure event; report again once it has.
    g_signal_connect_after(window, "size-allocate", G_CALLBACK(onAllocated), NULL);
    const char* tools[] = {"tool-add", "tool-up", "tool-down", "tool-save"};
    for (size_t i = 0; i < G_N_ELEMENTS(tools); ++i)
        g_signal_connect(widget(tools[i]), "clicked", G_CALLBACK(onToolClicked), (gpointer)tools[i]);
    g_signal_connect(widget("click-me"), "clicked", G_CALLBACK(onButtonClicked), NULL);
    g_signal_connect(widget("bluetooth"), "toggled", G_CALLBACK(onToggled), "Bluetooth");
    const char* menus[] = {"menu-new", "menu-quit", "menu-clear", "menu-signature"};
    for (size_t i = 0; i < G_N_ELEMENTS(menus); ++i) g_signal_connect(widget(menus[i]), "activate", G_CALLBACK(onMenu), NULL);
    g_signal_connect(widget("entry"), "changed", G_CALLBACK(onEntryChanged), NULL);
    g_signal_connect(widget("entry"), "focus-in-event", G_CALLBACK(onEntryFocus), NULL);
    g_signal_connect(widget("password"), "changed", G_CALLBACK(onPasswordChanged), NULL);
    g_signal_connect(widget("password"), "focus-in-event", G_CALLBACK(onPasswordFocus), NULL);
    g_signal_connect(widget("list"), "row-selected", G_CALLBACK(onRowSelected), NULL);
    g_signal_connect(widget("edit-menu"), "map-event", G_CALLBACK(onMenuMapped), NULL);
    g_signal_connect(widget("insert-menu"), "map-event", G_CALLBACK(onMenuMapped), NULL);
    gtk_widget_add_events(widget("edit-menu"), GDK_STRUCTURE_MASK);
    gtk_widget_add_events(widget("insert-menu"), GDK_STRUCTURE_MASK);
    if (changed) {
        const char* rows[] = {"Gamma", "Alpha", "Delta", "Beta"};
        for (size_t i = 0; i < G_N_ELEMENTS(rows); ++i) addRow(rows[i]);
        gtk_window_set_default_size(GTK_WINDOW(window), 520, 430);
        gtk_window_move(GTK_WINDOW(window), 560, 300);
        // Set before the handler is connected, so the start is not logged as a toggle.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget("wifi")), TRUE);
        gtk_button_set_label(GTK_BUTTON(widget("wifi")), "Turn Off Wi-Fi");
    } else {
        addRow("Alpha");
        addRow("Beta");
        addRow("Gamma");
        gtk_window_move(GTK_WINDOW(window), 40, 40);
    }
    for (int i = 1; i <= extraRows; ++i) {
        char text[32];
        snprintf(text, sizeof text, "Row%d", i);
        addRow(text);
    }
    if (atX >= 0) gtk_window_move(GTK_WINDOW(window), atX, atY);
    if (scrolled) putListInAScrolledPane();
    if (treeView) addTreeView();
    if (messageDialog) addTextViewWithADialog();
    if (printTool) {
        GtkToolItem* print = gtk_tool_button_new(NULL, "Print");
        GtkToolbar* toolbar = GTK_TOOLBAR(widget("toolbar"));
        gtk_toolbar_insert(toolbar, print, gtk_toolbar_get_item_index(toolbar, GTK_TOOL_ITEM(widget("tool-save"))));
        // Any id but the move buttons' and Add's: a click only logs itself.
        g_signal_connect(print, "clicked", G_CALLBACK(onToolClicked), "tool-save");
    }
    g_signal_connect(widget("wifi"), "toggled", G_CALLBACK(onToggled), "Wi-Fi");
    if (widgets) {
        addWidgets(GTK_BOX(widget("content")), widgets == 2);
        gtk_window_set_default_size(GTK_WINDOW(window), 760, 560);
    }
    gtk_widget_add_events(window, GDK_STRUCTURE_MASK);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(widget("entry"));
    g_unix_signal_add(SIGUSR1, openSecondWindow, NULL);
    gtk_main();
    return 0;
}
