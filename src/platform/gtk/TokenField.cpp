#include "platform/gtk/TokenField.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace quillory::gtk {
namespace {

using platform::TokenFieldContent;
using platform::TokenFieldEdit;

constexpr const char* fieldKey = "quillory-token-field";
GtkTargetEntry plainTextTarget{const_cast<gchar*>("text/plain"), 0, 0};

// A squared chip for a token, and literal text that reads as part of the field's own text.
constexpr const char* tokenCss = R"(
.qy-token-field { border: 1px solid alpha(currentColor, 0.3); border-radius: 3px; background-color: @theme_base_color; padding: 2px 4px; min-height: 22px; }
.qy-token-chip { background-color: alpha(@theme_selected_bg_color, 0.18); border: 1px solid alpha(@theme_selected_bg_color, 0.5); border-radius: 3px; padding: 0 4px; }
.qy-token-chip-selected { background-color: alpha(@theme_selected_bg_color, 0.55); }
entry.qy-token-segment { border: none; background: none; box-shadow: none; padding: 0; margin: 0; min-height: 0; min-width: 2px; }
)";

void installCss() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, tokenCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

struct Chip {
    GtkWidget* widget = nullptr;  // the event box that is pressed and dragged
    GtkWidget* body = nullptr;    // the drawn chip
    GtkWidget* label = nullptr;
    GtkWidget* arrow = nullptr;
    std::size_t item = 0;
};

// The literal text before a chip (or after the last one): the content's literal items there, drawn as one text.
struct Segment {
    GtkWidget* widget = nullptr;
    std::vector<std::size_t> items;
    std::string text;
};

struct Layout {
    std::vector<std::vector<std::size_t>> segments;
    std::vector<std::size_t> chips;
};

Layout layoutOf(const TokenFieldContent& content) {
    Layout layout;
    layout.segments.emplace_back();
    for (std::size_t i = 0; i < content.items.size(); ++i) {
        if (content.items[i].isToken) {
            layout.chips.push_back(i);
            layout.segments.emplace_back();
        } else {
            layout.segments.back().push_back(i);
        }
    }
    return layout;
}

std::string joined(const TokenFieldContent& content, const std::vector<std::size_t>& items) {
    std::string text;
    for (const auto i : items) text += content.items[i].text;
    return text;
}

void setEntryWidth(GtkWidget* entry, const char* text) {
    gtk_entry_set_width_chars(GTK_ENTRY(entry), std::max<int>(1, int(g_utf8_strlen(text, -1))));
}

struct Field {
    GtkWidget* outer = nullptr;  // takes drops and keys
    GtkWidget* box = nullptr;
    platform::Menus* menus = nullptr;
    std::shared_ptr<const TokenFieldContent> content;
    std::vector<Chip> chips;
    std::vector<Segment> segments;
    std::set<std::size_t> selected;  // chip positions
    bool editable = false;
    bool applying = false;
    bool wantsFocus = false;  // the node asks for the keyboard focus: typing goes to the field's end once it shows

    void show(std::shared_ptr<const TokenFieldContent> fresh);
    std::string shownText(const Segment& segment) const;
    void rebuild();
    void segmentChanged(GtkWidget* entry);
    void reportEdit(const std::set<std::size_t>& removedChips);
    void select(std::size_t chip, bool add);
    void openMenu(std::size_t chip);
    std::vector<std::size_t> selectedItems() const;
    std::size_t dropIndex(int x) const;
    // The item index before which something put at that chip position lands.
    std::size_t itemBeforeChip(std::size_t chip) const { return chip < chips.size() ? chips[chip].item : content->items.size(); }
};

Field* fieldOf(GtkWidget* widget) { return static_cast<Field*>(g_object_get_data(G_OBJECT(widget), fieldKey)); }

std::optional<std::size_t> chipIndex(const Field& field, GtkWidget* widget) {
    for (std::size_t k = 0; k < field.chips.size(); ++k)
        if (field.chips[k].widget == widget) return k;
    return std::nullopt;
}

void onPasteInSegment(GtkWidget* entry, gpointer data) {
    auto* self = static_cast<Field*>(data);
    std::size_t k = 0;
    while (k < self->segments.size() && self->segments[k].widget != entry) ++k;
    if (k == self->segments.size()) return;
    g_autofree gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!text) return;
    auto kept = self->content;
    auto paste = kept->paste;
    // What the field takes becomes tokens; anything else is typed as text.
    if (paste && paste(self->itemBeforeChip(k), text)) g_signal_stop_emission_by_name(entry, "paste-clipboard");
}

void onChipDragBegin(GtkWidget* widget, GdkDragContext* context, gpointer) {
    // The chip itself follows the pointer.
    GtkWidget* body = gtk_bin_get_child(GTK_BIN(widget));
    const int width = gtk_widget_get_allocated_width(body);
    const int height = gtk_widget_get_allocated_height(body);
    if (width <= 0 || height <= 0) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(body, cr);
    cairo_destroy(cr);
    gtk_drag_set_icon_surface(context, surface);
    cairo_surface_destroy(surface);
}

void onChipDragDataGet(GtkWidget* widget, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer self) {
    auto* field = static_cast<Field*>(self);
    const auto k = chipIndex(*field, widget);
    if (!k || !field->content->copy) return;
    // A selected chip carries the whole selection with it.
    std::vector<std::size_t> items{field->chips[*k].item};
    if (field->selected.contains(*k)) items = field->selectedItems();
    const std::string text = field->content->copy(items);
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, reinterpret_cast<const guchar*>(text.data()), int(text.size()));
}

gboolean onChipPressed(GtkWidget* widget, GdkEventButton* event, gpointer self) {
    auto* field = static_cast<Field*>(self);
    const auto k = chipIndex(*field, widget);
    if (!k || event->type != GDK_BUTTON_PRESS) return FALSE;
    GtkWidget* arrow = field->chips[*k].arrow;
    int ax = 0, ay = 0;
    gtk_widget_translate_coordinates(arrow, widget, 0, 0, &ax, &ay);
    const bool onArrow = gtk_widget_get_visible(arrow) && event->x >= ax;
    if (event->button == 3 || (event->button == 1 && onArrow)) {
        field->openMenu(*k);
        return TRUE;
    }
    if (event->button == 1) field->select(*k, (event->state & GDK_CONTROL_MASK) != 0);
    return FALSE;  // the press may begin a drag
}

void onDropReceived(GtkWidget* widget, GdkDragContext* context, gint x, gint, GtkSelectionData* data, guint, guint time, gpointer) {
    Field* self = fieldOf(widget);
    const guchar* bytes = gtk_selection_data_get_data(data);
    const gint length = gtk_selection_data_get_length(data);
    auto content = self->content;
    if (!bytes || length < 0 || !content->paste) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return;
    }
    const std::string text(reinterpret_cast<const char*>(bytes), std::size_t(length));
    std::size_t index = self->dropIndex(x);
    // A chip moved inside its own field leaves its place first.
    const auto moved = self->editable ? chipIndex(*self, gtk_drag_get_source_widget(context)) : std::nullopt;
    const bool alone = moved && (self->selected.empty() || self->selected == std::set<std::size_t>{*moved});
    if (alone && content->edited) {
        const std::size_t from = self->chips[*moved].item;
        if (index == from || index == from + 1) {
            gtk_drag_finish(context, FALSE, FALSE, time);
            return;
        }
        self->reportEdit({*moved});
        if (index > from) --index;
    }
    const bool taken = content->paste(index, text);
    gtk_drag_finish(context, taken, FALSE, time);
}

// A chord is a command, never text: with Alt or Super held (the window's accelerators have had their turn) the
// key is not typed into the format. Ctrl chords reach the entry's own bindings, which type nothing.
gboolean onSegmentKey(GtkWidget*, GdkEventKey* event, gpointer) {
    constexpr unsigned chordModifiers = GDK_MOD1_MASK | GDK_MOD4_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK;
    if ((event->state & chordModifiers) == 0) return FALSE;
    const gunichar typed = gdk_keyval_to_unicode(event->keyval);
    return typed != 0 && g_unichar_isprint(typed);
}

gboolean onFieldKey(GtkWidget* widget, GdkEventKey* event, gpointer) {
    Field* self = fieldOf(widget);
    if (!gtk_widget_has_focus(widget)) return FALSE;  // an entry's keys are its own
    const bool control = (event->state & GDK_CONTROL_MASK) != 0;
    auto content = self->content;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (control && (event->keyval == GDK_KEY_c || event->keyval == GDK_KEY_x) && !self->selected.empty() && content->copy) {
        const std::string text = content->copy(self->selectedItems());
        gtk_clipboard_set_text(clipboard, text.c_str(), int(text.size()));
        if (event->keyval == GDK_KEY_x && self->editable) self->reportEdit(self->selected);
        return TRUE;
    }
    if (control && event->keyval == GDK_KEY_v && content->paste) {
        g_autofree gchar* text = gtk_clipboard_wait_for_text(clipboard);
        const std::size_t at = self->selected.empty() ? content->items.size() : self->chips[*self->selected.rbegin()].item + 1;
        if (text) content->paste(at, text);
        return TRUE;
    }
    if ((event->keyval == GDK_KEY_Delete || event->keyval == GDK_KEY_BackSpace) && self->editable && !self->selected.empty()) {
        self->reportEdit(self->selected);
        return TRUE;
    }
    return FALSE;
}

std::string Field::shownText(const Segment& segment) const {
    return editable ? gtk_entry_get_text(GTK_ENTRY(segment.widget)) : segment.text;
}

void Field::show(std::shared_ptr<const TokenFieldContent> fresh) {
    if (!fresh) fresh = std::make_shared<TokenFieldContent>();
    if (fresh == content) return;
    const auto layout = layoutOf(*fresh);
    bool same = content && fresh->editable == editable && layout.chips.size() == chips.size();
    // Text the user is typing comes back as the content's literal there: the entry stays, and keeps the focus.
    for (std::size_t k = 0; same && k < layout.segments.size(); ++k) same = joined(*fresh, layout.segments[k]) == shownText(segments[k]);
    content = std::move(fresh);
    if (!same) {
        rebuild();
        return;
    }
    for (std::size_t k = 0; k < chips.size(); ++k) {
        chips[k].item = layout.chips[k];
        const std::string& text = content->items[chips[k].item].text;
        if (text != gtk_label_get_text(GTK_LABEL(chips[k].label))) gtk_label_set_text(GTK_LABEL(chips[k].label), text.c_str());
        gtk_widget_set_visible(chips[k].arrow, bool(content->menu));
    }
    for (std::size_t k = 0; k < segments.size(); ++k) {
        segments[k].items = layout.segments[k];
        segments[k].text = joined(*content, layout.segments[k]);
    }
}

void Field::rebuild() {
    applying = true;
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    for (GList* c = children; c; c = c->next) gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(children);
    chips.clear();
    segments.clear();
    selected.clear();
    editable = content->editable;
    GtkStyleContext* style = gtk_widget_get_style_context(box);
    if (editable)
        gtk_style_context_add_class(style, "qy-token-field");
    else
        gtk_style_context_remove_class(style, "qy-token-field");

    const auto layout = layoutOf(*content);
    for (std::size_t k = 0; k < layout.segments.size(); ++k) {
        Segment segment{nullptr, layout.segments[k], joined(*content, layout.segments[k])};
        if (editable) {
            segment.widget = gtk_entry_new();
            gtk_entry_set_has_frame(GTK_ENTRY(segment.widget), FALSE);
            gtk_entry_set_text(GTK_ENTRY(segment.widget), segment.text.c_str());
            setEntryWidth(segment.widget, segment.text.c_str());
            gtk_style_context_add_class(gtk_widget_get_style_context(segment.widget), "qy-token-segment");
            // Drops belong to the field, which knows the place between the tokens.
            gtk_drag_dest_unset(segment.widget);
            g_signal_connect(segment.widget, "changed", G_CALLBACK(+[](GtkWidget* entry, gpointer self) {
                                 static_cast<Field*>(self)->segmentChanged(entry);
                             }),
                             this);
            g_signal_connect(segment.widget, "paste-clipboard", G_CALLBACK(&onPasteInSegment), this);
            g_signal_connect(segment.widget, "key-press-event", G_CALLBACK(&onSegmentKey), nullptr);
        } else {
            segment.widget = gtk_label_new(segment.text.c_str());
        }
        if (k + 1 == layout.segments.size()) gtk_widget_set_hexpand(segment.widget, TRUE);
        gtk_box_pack_start(GTK_BOX(box), segment.widget, k + 1 == layout.segments.size(), TRUE, 0);
        gtk_widget_show(segment.widget);
        segments.push_back(std::move(segment));
        if (k == layout.chips.size()) break;

        Chip chip;
        chip.item = layout.chips[k];
        chip.widget = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(chip.widget), FALSE);
        chip.body = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
        gtk_style_context_add_class(gtk_widget_get_style_context(chip.body), "qy-token-chip");
        chip.label = gtk_label_new(content->items[chip.item].text.c_str());
        chip.arrow = gtk_image_new_from_icon_name("pan-down-symbolic", GTK_ICON_SIZE_MENU);
        // Shown only for a field with a menu: a container's show-all, as a popover's, must not show it.
        gtk_widget_set_no_show_all(chip.arrow, TRUE);
        gtk_box_pack_start(GTK_BOX(chip.body), chip.label, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(chip.body), chip.arrow, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(chip.widget), chip.body);
        gtk_widget_show_all(chip.widget);
        gtk_widget_set_visible(chip.arrow, bool(content->menu));
        gtk_widget_set_valign(chip.widget, GTK_ALIGN_CENTER);
        gtk_box_pack_start(GTK_BOX(box), chip.widget, FALSE, FALSE, 1);

        gtk_drag_source_set(chip.widget, GDK_BUTTON1_MASK, &plainTextTarget, 1, GDK_ACTION_COPY);
        g_signal_connect(chip.widget, "drag-begin", G_CALLBACK(&onChipDragBegin), nullptr);
        g_signal_connect(chip.widget, "drag-data-get", G_CALLBACK(&onChipDragDataGet), this);
        g_signal_connect(chip.widget, "button-press-event", G_CALLBACK(&onChipPressed), this);
        chips.push_back(chip);
    }
    applying = false;
}

std::vector<std::size_t> Field::selectedItems() const {
    std::vector<std::size_t> items;
    for (const auto k : selected) items.push_back(chips[k].item);
    return items;
}

void Field::select(std::size_t chip, bool add) {
    if (!add) selected.clear();
    if (add && selected.contains(chip))
        selected.erase(chip);
    else
        selected.insert(chip);
    for (std::size_t k = 0; k < chips.size(); ++k) {
        GtkStyleContext* style = gtk_widget_get_style_context(chips[k].body);
        if (selected.contains(k))
            gtk_style_context_add_class(style, "qy-token-chip-selected");
        else
            gtk_style_context_remove_class(style, "qy-token-chip-selected");
    }
    gtk_widget_grab_focus(outer);
}

void Field::segmentChanged(GtkWidget* entry) {
    if (applying) return;
    setEntryWidth(entry, gtk_entry_get_text(GTK_ENTRY(entry)));
    reportEdit({});
}

// The items as they now stand: chips kept by index, a segment's items kept while its text is unchanged, else
// its new text as one literal.
void Field::reportEdit(const std::set<std::size_t>& removedChips) {
    if (!content->edited) return;
    std::vector<TokenFieldEdit> edits;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const auto& segment = segments[k];
        const std::string now = shownText(segment);
        if (now == segment.text)
            edits.insert(edits.end(), segment.items.begin(), segment.items.end());
        else if (!now.empty())
            edits.emplace_back(now);
        if (k < chips.size() && !removedChips.contains(k)) edits.emplace_back(chips[k].item);
    }
    auto keep = content;
    auto edited = keep->edited;
    edited(edits);
}

void Field::openMenu(std::size_t chip) {
    if (!content->menu || !menus) return;
    auto keep = content;
    const auto menu = keep->menu(chips[chip].item);
    if (!menu) return;
    GtkWidget* widget = chips[chip].widget;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0, y = 0, ox = 0, oy = 0;
    gtk_widget_translate_coordinates(widget, top, 0, gtk_widget_get_allocated_height(widget), &x, &y);
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    // A location on the screen; the chosen item's handler runs before popUp returns, and may replace this field.
    menus->popUp(*menu, std::nullopt, {double(ox + x), double(oy + y)}, platform::ViewRef{});
}

std::size_t Field::dropIndex(int x) const {
    for (const auto& chip : chips) {
        int cx = 0, cy = 0;
        gtk_widget_translate_coordinates(chip.widget, outer, gtk_widget_get_allocated_width(chip.widget) / 2, 0, &cx, &cy);
        if (x < cx) return chip.item;
    }
    return content->items.size();
}

GtkWidget* makeField(platform::Menus* menus) {
    installCss();
    auto* field = new Field;
    field->menus = menus;
    field->outer = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(field->outer), FALSE);
    gtk_widget_set_can_focus(field->outer, TRUE);
    field->box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_container_add(GTK_CONTAINER(field->outer), field->box);
    gtk_widget_show(field->box);
    g_object_set_data_full(G_OBJECT(field->outer), fieldKey, field, [](gpointer f) { delete static_cast<Field*>(f); });

    gtk_drag_dest_set(field->outer, GTK_DEST_DEFAULT_ALL, &plainTextTarget, 1, GDK_ACTION_COPY);
    g_signal_connect(field->outer, "drag-data-received", G_CALLBACK(&onDropReceived), nullptr);
    g_signal_connect(field->outer, "key-press-event", G_CALLBACK(&onFieldKey), nullptr);
    g_signal_connect(field->outer, "map", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                         Field* self = fieldOf(widget);
                         if (self->wantsFocus && self->editable && !self->segments.empty()) gtk_widget_grab_focus(self->segments.back().widget);
                     }),
                     nullptr);
    return field->outer;
}

} // namespace

WidgetFactory tokenFieldFactory(platform::Menus& menus) {
    return {
        [&menus](const platform::ViewNode&, platform::RepresentableController*) { return makeField(&menus); },
        [](GtkWidget* widget, const platform::ViewNode& node, platform::RepresentableController*) {
            Field* field = fieldOf(widget);
            if (!field) return;
            field->wantsFocus = node.attrs.focused;
            field->show(node.tokenField);
        },
    };
}

std::vector<GtkWidget*> tokenFieldChips(GtkWidget* widget) {
    std::vector<GtkWidget*> found;
    if (Field* field = fieldOf(widget))
        for (const auto& chip : field->chips) found.push_back(chip.widget);
    return found;
}

std::vector<GtkWidget*> tokenFieldSegments(GtkWidget* widget) {
    std::vector<GtkWidget*> found;
    if (Field* field = fieldOf(widget))
        for (const auto& segment : field->segments) found.push_back(segment.widget);
    return found;
}

} // namespace quillory::gtk
