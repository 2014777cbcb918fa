#include "platform/gtk/ViewReconciler.h"

#include "platform/gtk/NamedColors.h"
#include "platform/gtk/PangoFonts.h"
#include "platform/gtk/WidgetText.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>

namespace quillory::gtk {

using platform::Alignment;
using platform::Attributes;
using platform::ViewKind;
using platform::ViewNode;

namespace {

constexpr const char* rowTargetName = "application/x-quillory-list-row";

// Kinds with a window of their own: they see the pointer and clicks without an event box.
bool seesPointer(ViewKind k) {
    switch (k) {
    case ViewKind::button:
    case ViewKind::toggle:
    case ViewKind::textField:
    case ViewKind::pathControl:
    case ViewKind::menuButton:
    case ViewKind::windowDragArea:
    case ViewKind::tooltip:
        return true;
    default:
        return false;
    }
}

bool wantsWrapper(const ViewNode& n) {
    return !seesPointer(n.kind) && (n.on.hover || n.on.secondaryTap || n.on.tap);
}

bool expandsHorizontally(const Attributes& a) {
    return a.frame.maxWidth.value_or(0) >= platform::Frame::infinity || a.frame.width.value_or(0) >= platform::Frame::infinity;
}
bool expandsVertically(const Attributes& a) {
    return a.frame.maxHeight.value_or(0) >= platform::Frame::infinity || a.frame.height.value_or(0) >= platform::Frame::infinity;
}

GtkAlign horizontalAlign(Alignment a) {
    switch (a) {
    case Alignment::leading:
    case Alignment::topLeading:
    case Alignment::bottomLeading:
        return GTK_ALIGN_START;
    case Alignment::trailing:
    case Alignment::topTrailing:
    case Alignment::bottomTrailing:
        return GTK_ALIGN_END;
    default:
        return GTK_ALIGN_CENTER;
    }
}
GtkAlign verticalAlign(Alignment a) {
    switch (a) {
    case Alignment::top:
    case Alignment::topLeading:
    case Alignment::topTrailing:
        return GTK_ALIGN_START;
    case Alignment::bottom:
    case Alignment::bottomLeading:
    case Alignment::bottomTrailing:
        return GTK_ALIGN_END;
    default:
        return GTK_ALIGN_CENTER;
    }
}

int px(double points) { return static_cast<int>(points + 0.5); }

// Marks the widget whose own node takes a node's style sheet.
constexpr const char* ownStyleClass = "quillory-node";

std::string hex(const GdkRGBA& c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", unsigned(c.red * 255 + 0.5), unsigned(c.green * 255 + 0.5), unsigned(c.blue * 255 + 0.5));
    return out;
}

// The bounds a frame puts on a stack, in pixels (-1: none): GTK has no largest size of its own, and a size request
// only raises the smallest, so a fixed width would still hand a wider child's natural width up to its parent.
struct Limits {
    int width = -1, height = -1, maxWidth = -1, maxHeight = -1;
};

GQuark limitsQuark() {
    static const GQuark quark = g_quark_from_static_string("quillory-frame-limits");
    return quark;
}

const Limits* limitsOf(GtkWidget* w) { return static_cast<const Limits*>(g_object_get_qdata(G_OBJECT(w), limitsQuark())); }

void clampToLimits(GtkWidget* w, GtkOrientation orientation, gint* minimum, gint* natural) {
    const Limits* l = limitsOf(w);
    if (!l) return;
    const int fixed = orientation == GTK_ORIENTATION_HORIZONTAL ? l->width : l->height;
    const int most = orientation == GTK_ORIENTATION_HORIZONTAL ? l->maxWidth : l->maxHeight;
    if (fixed >= 0) {
        *minimum = *natural = fixed;
        return;
    }
    if (most >= 0) {
        *minimum = std::min(*minimum, most);
        *natural = std::min(*natural, most);
    }
}

// A widget's padding and border together: where its content starts.
GtkBorder paddingOf(GtkWidget* w) {
    GtkStyleContext* context = gtk_widget_get_style_context(w);
    GtkBorder padding{}, border{};
    gtk_style_context_get_padding(context, gtk_style_context_get_state(context), &padding);
    gtk_style_context_get_border(context, gtk_style_context_get_state(context), &border);
    return {gint16(padding.left + border.left), gint16(padding.right + border.right), gint16(padding.top + border.top),
            gint16(padding.bottom + border.bottom)};
}

} // namespace

// A stack's box: a GtkBox whose sizes keep to its frame.
struct QyBox {
    GtkBox parent;
};
struct QyBoxClass {
    GtkBoxClass parent_class;
};
G_DEFINE_TYPE(QyBox, qy_box, GTK_TYPE_BOX)

static void qy_box_init(QyBox*) {}

static void qy_box_class_init(QyBoxClass* klass) {
    auto* widget = GTK_WIDGET_CLASS(klass);
    // A stack larger than its content, none of which grows along it, centres the content as a group there (a box
    // would put it at its start).
    widget->size_allocate = +[](GtkWidget* w, GtkAllocation* allocation) {
        GTK_WIDGET_CLASS(qy_box_parent_class)->size_allocate(w, allocation);
        const bool horizontal = gtk_orientable_get_orientation(GTK_ORIENTABLE(w)) == GTK_ORIENTATION_HORIZONTAL;
        const GtkOrientation orientation = horizontal ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL;
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        bool grows = false, any = false;
        int end = 0;
        for (GList* l = children; l; l = l->next) {
            GtkWidget* child = GTK_WIDGET(l->data);
            if (!gtk_widget_get_visible(child)) continue;
            any = true;
            grows |= bool(gtk_widget_compute_expand(child, orientation));
            GtkAllocation a;
            gtk_widget_get_allocation(child, &a);
            const int after = horizontal ? gtk_widget_get_margin_end(child) : gtk_widget_get_margin_bottom(child);
            end = std::max(end, (horizontal ? a.x + a.width : a.y + a.height) + after);
        }
        const GtkBorder inset = paddingOf(w);
        const int innerEnd = horizontal ? allocation->x + allocation->width - inset.right
                                        : allocation->y + allocation->height - inset.bottom;
        const int offset = (innerEnd - end) / 2;
        if (any && !grows && offset > 0) {
            for (GList* l = children; l; l = l->next) {
                GtkWidget* child = GTK_WIDGET(l->data);
                if (!gtk_widget_get_visible(child)) continue;
                GtkAllocation a;
                gtk_widget_get_allocation(child, &a);
                // Allocated again with its margins, which the toolkit takes off once more.
                a.x -= gtk_widget_get_margin_start(child);
                a.y -= gtk_widget_get_margin_top(child);
                a.width += gtk_widget_get_margin_start(child) + gtk_widget_get_margin_end(child);
                a.height += gtk_widget_get_margin_top(child) + gtk_widget_get_margin_bottom(child);
                (horizontal ? a.x : a.y) += offset;
                gtk_widget_size_allocate(child, &a);
            }
            gtk_widget_set_clip(w, allocation);
        }
        g_list_free(children);
    };
    widget->get_preferred_width = +[](GtkWidget* w, gint* minimum, gint* natural) {
        GTK_WIDGET_CLASS(qy_box_parent_class)->get_preferred_width(w, minimum, natural);
        clampToLimits(w, GTK_ORIENTATION_HORIZONTAL, minimum, natural);
    };
    widget->get_preferred_width_for_height = +[](GtkWidget* w, gint height, gint* minimum, gint* natural) {
        GTK_WIDGET_CLASS(qy_box_parent_class)->get_preferred_width_for_height(w, height, minimum, natural);
        clampToLimits(w, GTK_ORIENTATION_HORIZONTAL, minimum, natural);
    };
    widget->get_preferred_height = +[](GtkWidget* w, gint* minimum, gint* natural) {
        GTK_WIDGET_CLASS(qy_box_parent_class)->get_preferred_height(w, minimum, natural);
        clampToLimits(w, GTK_ORIENTATION_VERTICAL, minimum, natural);
    };
    widget->get_preferred_height_for_width = +[](GtkWidget* w, gint width, gint* minimum, gint* natural) {
        GTK_WIDGET_CLASS(qy_box_parent_class)->get_preferred_height_for_width(w, width, minimum, natural);
        clampToLimits(w, GTK_ORIENTATION_VERTICAL, minimum, natural);
    };
    widget->get_preferred_height_and_baseline_for_width = +[](GtkWidget* w, gint width, gint* minimum, gint* natural,
                                                              gint* minimumBaseline, gint* naturalBaseline) {
        GTK_WIDGET_CLASS(qy_box_parent_class)
            ->get_preferred_height_and_baseline_for_width(w, width, minimum, natural, minimumBaseline, naturalBaseline);
        clampToLimits(w, GTK_ORIENTATION_VERTICAL, minimum, natural);
    };
}

// A z-stack: an overlay as large as the largest of its layers (GtkOverlay measures its first child only), inset by
// its padding, drawing its own background and border as a box does.
struct QyZStack {
    GtkOverlay parent;
};
struct QyZStackClass {
    GtkOverlayClass parent_class;
};
G_DEFINE_TYPE(QyZStack, qy_zstack, GTK_TYPE_OVERLAY)

static void qy_zstack_init(QyZStack*) {}

namespace {

void measureLayers(GtkWidget* w, GtkOrientation orientation, int forSize, gint* minimum, gint* natural) {
    *minimum = *natural = 0;
    const GtkBorder p = paddingOf(w);
    const int across = orientation == GTK_ORIENTATION_HORIZONTAL ? p.top + p.bottom : p.left + p.right;
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = children; l; l = l->next) {
        GtkWidget* child = GTK_WIDGET(l->data);
        if (!gtk_widget_get_visible(child)) continue;
        int childMinimum = 0, childNatural = 0;
        const int inner = forSize < 0 ? -1 : std::max(0, forSize - across);
        if (orientation == GTK_ORIENTATION_HORIZONTAL) {
            if (inner < 0) gtk_widget_get_preferred_width(child, &childMinimum, &childNatural);
            else gtk_widget_get_preferred_width_for_height(child, inner, &childMinimum, &childNatural);
        } else {
            if (inner < 0) gtk_widget_get_preferred_height(child, &childMinimum, &childNatural);
            else gtk_widget_get_preferred_height_for_width(child, inner, &childMinimum, &childNatural);
        }
        *minimum = std::max(*minimum, childMinimum);
        *natural = std::max(*natural, childNatural);
    }
    g_list_free(children);
    const int along = orientation == GTK_ORIENTATION_HORIZONTAL ? p.left + p.right : p.top + p.bottom;
    *minimum += along;
    *natural += along;
    clampToLimits(w, orientation, minimum, natural);
}

} // namespace

static void qy_zstack_class_init(QyZStackClass* klass) {
    auto* widget = GTK_WIDGET_CLASS(klass);
    widget->get_preferred_width = +[](GtkWidget* w, gint* minimum, gint* natural) {
        measureLayers(w, GTK_ORIENTATION_HORIZONTAL, -1, minimum, natural);
    };
    widget->get_preferred_width_for_height = +[](GtkWidget* w, gint height, gint* minimum, gint* natural) {
        measureLayers(w, GTK_ORIENTATION_HORIZONTAL, height, minimum, natural);
    };
    widget->get_preferred_height = +[](GtkWidget* w, gint* minimum, gint* natural) {
        measureLayers(w, GTK_ORIENTATION_VERTICAL, -1, minimum, natural);
    };
    widget->get_preferred_height_for_width = +[](GtkWidget* w, gint width, gint* minimum, gint* natural) {
        measureLayers(w, GTK_ORIENTATION_VERTICAL, width, minimum, natural);
    };
    widget->get_preferred_height_and_baseline_for_width = +[](GtkWidget* w, gint width, gint* minimum, gint* natural,
                                                              gint* minimumBaseline, gint* naturalBaseline) {
        measureLayers(w, GTK_ORIENTATION_VERTICAL, width, minimum, natural);
        *minimumBaseline = *naturalBaseline = -1;
    };
    widget->size_allocate = +[](GtkWidget* w, GtkAllocation* allocation) {
        // The layers go inside the padding; the background still covers the whole.
        const GtkBorder p = paddingOf(w);
        GtkAllocation inner{allocation->x + p.left, allocation->y + p.top, std::max(1, allocation->width - p.left - p.right),
                            std::max(1, allocation->height - p.top - p.bottom)};
        GTK_WIDGET_CLASS(qy_zstack_parent_class)->size_allocate(w, &inner);
        gtk_widget_set_allocation(w, allocation);
        gtk_widget_set_clip(w, allocation);
    };
    widget->draw = +[](GtkWidget* w, cairo_t* cr) -> gboolean {
        GtkStyleContext* context = gtk_widget_get_style_context(w);
        const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
        gtk_render_background(context, cr, 0, 0, width, height);
        gtk_render_frame(context, cr, 0, 0, width, height);
        return GTK_WIDGET_CLASS(qy_zstack_parent_class)->draw(w, cr);
    };
}

namespace {

// Whether a node takes all the room its parent offers along one direction, as the stacks lay it out: its frame says
// so, or it is of a kind that takes what it is offered, or it holds such a node (a spacer counts along its stack's
// direction) and its frame does not bound it.
bool boundedBy(const platform::Frame& f, bool horizontal) {
    const auto fixed = horizontal ? f.width : f.height;
    const auto most = horizontal ? f.maxWidth : f.maxHeight;
    return (fixed && *fixed < platform::Frame::infinity) || (most && *most < platform::Frame::infinity);
}

NodeFill computeFills(const ViewNode& n, std::unordered_map<std::string, NodeFill>& out) {
    NodeFill children;
    for (const auto& c : n.children) {
        const NodeFill f = computeFills(c, out);
        children.width |= f.width || (c.kind == ViewKind::spacer && n.kind != ViewKind::vstack);
        children.height |= f.height || (c.kind == ViewKind::spacer && n.kind != ViewKind::hstack);
    }
    NodeFill own;
    switch (n.kind) {
    case ViewKind::list:
    case ViewKind::scroll:
    case ViewKind::webView:
        own = {true, true};
        break;
    case ViewKind::textField:
    case ViewKind::windowDragArea:
        own = {true, children.height};
        break;
    case ViewKind::spacer:
    case ViewKind::divider:
        break;
    default:
        own = children;
        break;
    }
    const auto& f = n.attrs.frame;
    if (expandsHorizontally(n.attrs)) own.width = true;
    else if (boundedBy(f, true)) own.width = false;
    if (expandsVertically(n.attrs)) own.height = true;
    else if (boundedBy(f, false)) own.height = false;
    out[n.id] = own;
    return own;
}

} // namespace

struct ViewReconciler::Entry {
    std::string id;
    std::string parentId;
    ViewKind kind = ViewKind::vstack;
    ViewKind parentKind = ViewKind::vstack;
    bool reorderableRows = false;
    GtkWidget* wrapper = nullptr;    // an event box that gives a windowless widget the pointer
    GtkWidget* widget = nullptr;     // the node's own widget
    GtkWidget* container = nullptr;  // where the children go; null for a kind without children
    GtkWidget* row = nullptr;        // the list row holding it, inside a list
    bool attached = false;
    NodeFill fills;                  // takes all the room offered, across and along its parent
    Attributes attrs;
    std::vector<std::string> childIds;
    GtkCssProvider* style = nullptr;
    std::string styleSheet;
    std::string foregroundClass, backgroundClass;
    std::unique_ptr<SignalTarget> target;
    // An opacity change that animates: from, to, its start on the frame clock, and how; and a fixed size that
    // changes with it, in pixels (-1: none).
    struct Fade {
        guint tick = 0;
        double from = 1, to = 1;
        gint64 start = -1;
        platform::Animation animation;
        int fromWidth = -1, fromHeight = -1, toWidth = -1, toHeight = -1;
    } fade;
};

namespace {

// A field asked for the focus as it is made is not in its window yet, where a grab does nothing: it takes the focus
// once it shows.
void grabFocusOnMap(GtkWidget* w, gpointer) {
    g_signal_handlers_disconnect_by_func(w, reinterpret_cast<gpointer>(&grabFocusOnMap), nullptr);
    gtk_widget_grab_focus(w);
}

double eased(platform::AnimationCurve curve, double t) {
    switch (curve) {
    case platform::AnimationCurve::linear: return t;
    case platform::AnimationCurve::easeIn: return t * t;
    case platform::AnimationCurve::easeOut: return t * (2 - t);
    case platform::AnimationCurve::easeInOut:
    case platform::AnimationCurve::spring: return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
    }
    return t;
}

} // namespace


GtkWidget* ViewReconciler::outerOf(const Entry& e) { return e.wrapper ? e.wrapper : e.widget; }

ViewReconciler::ViewReconciler(platform::ViewHost& host) : ViewReconciler(host, Options{}) {}

ViewReconciler::ViewReconciler(platform::ViewHost& host, Options options) : host_(host), options_(std::move(options)) {
    rootWidget_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_ref_sink(rootWidget_);
    gtk_widget_set_hexpand(rootWidget_, TRUE);
    gtk_widget_set_vexpand(rootWidget_, TRUE);
    gtk_widget_show(rootWidget_);
    applying_ = true;
    computeFills(host_.current(), fills_);
    GtkWidget* first = build(host_.current(), ViewKind::vstack);
    rootId_ = host_.current().id;
    gtk_box_pack_start(GTK_BOX(rootWidget_), first, TRUE, TRUE, 0);
    entries_.at(rootId_)->attached = true;
    applying_ = false;
    rendered_ = host_.onRender([this](const ViewNode& previous, const ViewNode& current) { reconcile(previous, current); });
    if (options_.colors) {
        themeChanged_ = options_.colors->onChange([this] {
            applying_ = true;
            for (auto& [id, entry] : entries_) {
                const ViewNode* n = node(id);
                if (!n) continue;
                if (!entry->attrs.highlights.empty()) applyText(*entry, *n);
                // A template image takes its colour's other form.
                if (entry->kind == ViewKind::image && !entry->attrs.foreground.empty()) {
                    Attributes before = entry->attrs;
                    before.foreground.clear();
                    apply(*entry, &before, *n);
                }
            }
            applying_ = false;
        });
    }
}

ViewReconciler::~ViewReconciler() {
    rendered_.cancel();
    themeChanged_.cancel();
    gtk_widget_destroy(rootWidget_);
    for (auto& [id, entry] : entries_) {
        if (entry->row) g_object_unref(entry->row);
        g_object_unref(outerOf(*entry));
        if (entry->style) g_object_unref(entry->style);
    }
    g_object_unref(rootWidget_);
}

GtkWidget* ViewReconciler::root() const { return rootWidget_; }

GtkWidget* ViewReconciler::widgetForNode(std::string_view id) const {
    if (id.empty()) return rootWidget_;
    auto found = entries_.find(std::string(id));
    return found == entries_.end() ? nullptr : found->second->widget;
}

void ViewReconciler::reconcile(const ViewNode&, const ViewNode& current) {
    applying_ = true;
    fills_.clear();
    computeFills(current, fills_);
    auto found = entries_.find(rootId_);
    if (current.id == rootId_ && found != entries_.end() && found->second->kind == current.kind &&
        (found->second->wrapper != nullptr) == wantsWrapper(current)) {
        update(*found->second, current);
    } else {
        forget(rootId_);
        GtkWidget* fresh = build(current, ViewKind::vstack);
        rootId_ = current.id;
        gtk_box_pack_start(GTK_BOX(rootWidget_), fresh, TRUE, TRUE, 0);
        entries_.at(rootId_)->attached = true;
    }
    applying_ = false;
}

GtkWidget* ViewReconciler::build(const ViewNode& n, ViewKind parentKind) {
    ++counts_.made;
    auto entry = std::make_unique<Entry>();
    Entry& e = *entry;
    e.id = n.id;
    e.kind = n.kind;
    e.parentKind = parentKind;
    if (auto f = fills_.find(n.id); f != fills_.end()) e.fills = f->second;
    e.target = std::make_unique<SignalTarget>(SignalTarget{this, n.id});

    auto factory = options_.factories.find(n.kind);
    if (factory != options_.factories.end() && factory->second.make) {
        e.widget = factory->second.make(n, host_.controller(n.id));
    }
    if (!e.widget) {
        switch (n.kind) {
        case ViewKind::vstack:
        case ViewKind::hstack:
            e.widget = e.container = GTK_WIDGET(g_object_new(qy_box_get_type(), "orientation",
                                                             n.kind == ViewKind::vstack ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL,
                                                             nullptr));
            break;
        case ViewKind::zstack:
            e.widget = e.container = GTK_WIDGET(g_object_new(qy_zstack_get_type(), nullptr));
            break;
        case ViewKind::scroll:
            e.widget = gtk_scrolled_window_new(nullptr, nullptr);
            e.container = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            gtk_container_add(GTK_CONTAINER(e.widget), e.container);
            gtk_widget_show(e.container);
            gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(e.widget), TRUE);
            gtk_widget_set_hexpand(e.widget, TRUE);
            gtk_widget_set_vexpand(e.widget, TRUE);
            break;
        case ViewKind::text:
            e.widget = gtk_label_new(nullptr);
            break;
        case ViewKind::image:
            e.widget = gtk_image_new();
            break;
        case ViewKind::button:
            e.widget = gtk_button_new();
            if (!n.children.empty()) {
                e.container = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
                // A button's label sits in the middle of a button larger than it.
                gtk_widget_set_halign(e.container, GTK_ALIGN_CENTER);
                gtk_widget_set_valign(e.container, GTK_ALIGN_CENTER);
                gtk_container_add(GTK_CONTAINER(e.widget), e.container);
                gtk_widget_show(e.container);
            }
            break;
        case ViewKind::toggle:
            e.widget = n.attrs.toggleStyle == platform::ToggleStyle::switchToggle ? gtk_switch_new() : gtk_check_button_new_with_label("");
            break;
        case ViewKind::textField:
            e.widget = gtk_entry_new();
            break;
        case ViewKind::list:
            e.widget = e.container = gtk_list_box_new();
            gtk_list_box_set_selection_mode(GTK_LIST_BOX(e.widget), GTK_SELECTION_NONE);
            e.reorderableRows = n.attrs.reorderable;
            break;
        case ViewKind::spacer:
            e.widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
            gtk_widget_set_hexpand(e.widget, parentKind != ViewKind::vstack);
            gtk_widget_set_vexpand(e.widget, parentKind != ViewKind::hstack);
            break;
        case ViewKind::divider:
            e.widget = gtk_separator_new(parentKind == ViewKind::hstack ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL);
            break;
        case ViewKind::pathControl:
            e.widget = gtk_button_new_with_label("");
            gtk_button_set_relief(GTK_BUTTON(e.widget), GTK_RELIEF_NONE);
            gtk_label_set_ellipsize(GTK_LABEL(gtk_bin_get_child(GTK_BIN(e.widget))), PANGO_ELLIPSIZE_MIDDLE);
            break;
        case ViewKind::menuButton:
            e.widget = gtk_button_new_with_label("");
            gtk_button_set_image(GTK_BUTTON(e.widget), gtk_image_new_from_icon_name("pan-down-symbolic", GTK_ICON_SIZE_BUTTON));
            gtk_button_set_image_position(GTK_BUTTON(e.widget), GTK_POS_RIGHT);
            gtk_button_set_always_show_image(GTK_BUTTON(e.widget), TRUE);
            gtk_button_set_relief(GTK_BUTTON(e.widget), GTK_RELIEF_NONE);
            break;
        case ViewKind::windowDragArea:
        case ViewKind::tooltip:
            e.widget = gtk_event_box_new();
            gtk_event_box_set_visible_window(GTK_EVENT_BOX(e.widget), FALSE);
            e.container = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            gtk_container_add(GTK_CONTAINER(e.widget), e.container);
            gtk_widget_show(e.container);
            gtk_widget_set_hexpand(e.widget, n.kind == ViewKind::windowDragArea);
            break;
        case ViewKind::tapThrough:
            e.widget = e.container = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            break;
        case ViewKind::tokenField:
        case ViewKind::webView:
        case ViewKind::video:
            // Their widgets come from a factory; without one the node holds its place.
            e.widget = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            break;
        }
    }
    if (wantsWrapper(n)) {
        e.wrapper = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(e.wrapper), FALSE);
        gtk_container_add(GTK_CONTAINER(e.wrapper), e.widget);
        gtk_widget_show(e.widget);
    }
    g_object_ref_sink(outerOf(e));
    gtk_widget_set_name(e.widget, n.id.c_str());

    Entry& placed = *entries_.emplace(n.id, std::move(entry)).first->second;
    apply(placed, nullptr, n);
    placed.attrs = n.attrs;
    connectSignals(placed, n);
    if (placed.container) {
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            const ViewNode& child = n.children[i];
            build(child, n.kind);
            Entry& c = *entries_.at(child.id);
            c.parentId = n.id;
            attach(placed, c, i);
            placed.childIds.push_back(child.id);
        }
    }
    if (factory != options_.factories.end() && factory->second.update)
        factory->second.update(placed.widget, n, host_.controller(n.id));
    return outerOf(placed);
}

void ViewReconciler::update(Entry& e, const ViewNode& n) {
    const bool frameChanged = !(e.attrs.frame == n.attrs.frame);
    if (!(e.attrs == n.attrs)) {
        apply(e, &e.attrs, n);
        e.attrs = n.attrs;
    }
    const NodeFill fills = fills_.count(n.id) ? fills_.at(n.id) : NodeFill{};
    if (frameChanged || fills.width != e.fills.width || fills.height != e.fills.height) {
        e.fills = fills;
        if (auto parent = entries_.find(e.parentId); e.attached && parent != entries_.end()) place(*parent->second, e);
    }
    auto factory = options_.factories.find(n.kind);
    if (factory != options_.factories.end() && factory->second.update)
        factory->second.update(e.widget, n, host_.controller(n.id));
    if (e.container) updateChildren(e, n);
}

void ViewReconciler::updateChildren(Entry& e, const ViewNode& n) {
    bool sequenceChanged = e.childIds.size() != n.children.size();
    for (std::size_t i = 0; i < n.children.size(); ++i) {
        const ViewNode& child = n.children[i];
        if (!sequenceChanged && e.childIds[i] != child.id) sequenceChanged = true;
        auto found = entries_.find(child.id);
        if (found != entries_.end()) {
            Entry& c = *found->second;
            const bool sameShape = c.parentId == e.id && c.kind == child.kind && (c.wrapper != nullptr) == wantsWrapper(child) &&
                                   (c.kind != ViewKind::list || c.reorderableRows == child.attrs.reorderable) &&
                                   (c.kind != ViewKind::toggle || c.attrs.toggleStyle == child.attrs.toggleStyle) &&
                                   (c.kind != ViewKind::button || (c.container != nullptr) == !child.children.empty());
            if (sameShape) {
                update(c, child);
                continue;
            }
            // Another kind under the same id, or a node that moved to another parent: made anew.
            if (auto parent = entries_.find(c.parentId); parent != entries_.end()) std::erase(parent->second->childIds, c.id);
            forget(child.id);
            sequenceChanged = true;
        }
        build(child, n.kind);
        entries_.at(child.id)->parentId = e.id;
        sequenceChanged = true;
    }
    if (!sequenceChanged) return;

    std::unordered_set<std::string> wanted;
    for (const auto& child : n.children) wanted.insert(child.id);
    for (const auto& id : std::vector<std::string>(e.childIds))
        if (!wanted.contains(id)) forget(id);
    // The kept children are taken out and put back in the new order; their widgets stay the same.
    for (const auto& child : n.children) {
        Entry& c = *entries_.at(child.id);
        if (c.attached) detach(e, c);
    }
    e.childIds.clear();
    for (std::size_t i = 0; i < n.children.size(); ++i) {
        attach(e, *entries_.at(n.children[i].id), i);
        e.childIds.push_back(n.children[i].id);
    }
}

void ViewReconciler::attach(Entry& parent, Entry& child, std::size_t index) {
    GtkWidget* outer = outerOf(child);
    const Attributes& a = child.attrs;
    switch (parent.kind) {
    case ViewKind::zstack:
        if (index == 0) {
            gtk_container_add(GTK_CONTAINER(parent.container), outer);
        } else {
            gtk_overlay_add_overlay(GTK_OVERLAY(parent.container), outer);
            gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(parent.container), outer, child.kind == ViewKind::tapThrough);
        }
        break;
    case ViewKind::list: {
        if (!child.row) {
            child.row = gtk_list_box_row_new();
            g_object_ref_sink(child.row);
            if (parent.reorderableRows) {
                // Rows have no window; an event box of their own lets a drag start on them.
                GtkWidget* handle = gtk_event_box_new();
                gtk_container_add(GTK_CONTAINER(handle), outer);
                gtk_container_add(GTK_CONTAINER(child.row), handle);
                static GtkTargetEntry target{const_cast<char*>(rowTargetName), GTK_TARGET_SAME_APP, 0};
                gtk_drag_source_set(handle, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_MOVE);
                gtk_drag_dest_set(handle, GTK_DEST_DEFAULT_ALL, &target, 1, GDK_ACTION_MOVE);
                g_signal_connect(handle, "drag-data-get",
                                 G_CALLBACK(+[](GtkWidget* w, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
                                     const std::string place = std::to_string(gtk_list_box_row_get_index(GTK_LIST_BOX_ROW(gtk_widget_get_parent(w))));
                                     gtk_selection_data_set(data, gdk_atom_intern_static_string(rowTargetName), 8,
                                                            reinterpret_cast<const guchar*>(place.data()), gint(place.size()));
                                 }),
                                 nullptr);
                g_signal_connect(handle, "drag-data-received",
                                 G_CALLBACK(+[](GtkWidget* w, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint, gpointer d) {
                                     auto* t = static_cast<SignalTarget*>(d);
                                     const guchar* bytes = gtk_selection_data_get_data(data);
                                     const gint length = gtk_selection_data_get_length(data);
                                     if (!bytes || length <= 0) return;
                                     const std::size_t from = std::stoul(std::string(reinterpret_cast<const char*>(bytes), std::size_t(length)));
                                     const int to = gtk_list_box_row_get_index(GTK_LIST_BOX_ROW(gtk_widget_get_parent(w)));
                                     const ViewNode* list = t->self->node(t->id);
                                     if (list && list->on.move && to >= 0 && std::size_t(to) != from) platform::callHandler(list->on.move, from, std::size_t(to));
                                 }),
                                 parent.target.get());
                gtk_widget_show(handle);
            } else {
                gtk_container_add(GTK_CONTAINER(child.row), outer);
            }
            gtk_widget_set_visible(child.row, !a.hidden);
        }
        gtk_list_box_insert(GTK_LIST_BOX(parent.container), child.row, -1);
        break;
    }
    default:
        gtk_box_pack_start(GTK_BOX(parent.container), outer, FALSE, TRUE, 0);
        break;
    }
    place(parent, child);
    child.attached = true;
}

void ViewReconciler::place(const Entry& parent, Entry& child) {
    if (parent.kind == ViewKind::list) return;  // a row spans the list
    GtkWidget* outer = outerOf(child);
    const bool spacer = child.kind == ViewKind::spacer, divider = child.kind == ViewKind::divider;
    // A spacer grows along its stack. A node that fills grows both ways and says so to the stacks around it, which
    // then grow too unless their frames bound them; the others keep their own size, placed by the stack's alignment.
    const bool wide = spacer ? parent.kind != ViewKind::vstack : child.fills.width;
    const bool tall = spacer ? parent.kind != ViewKind::hstack : child.fills.height;
    gtk_widget_set_hexpand(outer, wide);
    gtk_widget_set_vexpand(outer, tall);
    const Alignment alignment = parent.attrs.alignment;
    switch (parent.kind) {
    case ViewKind::zstack:
        gtk_widget_set_halign(outer, wide ? GTK_ALIGN_FILL : horizontalAlign(alignment));
        gtk_widget_set_valign(outer, tall ? GTK_ALIGN_FILL : verticalAlign(alignment));
        break;
    case ViewKind::hstack:
        gtk_widget_set_halign(outer, GTK_ALIGN_FILL);
        gtk_widget_set_valign(outer, tall || divider ? GTK_ALIGN_FILL : verticalAlign(alignment));
        break;
    default:
        gtk_widget_set_halign(outer, wide || divider ? GTK_ALIGN_FILL : horizontalAlign(alignment));
        gtk_widget_set_valign(outer, GTK_ALIGN_FILL);
        break;
    }
}

void ViewReconciler::detach(Entry& parent, Entry& child) {
    GtkWidget* piece = child.row ? child.row : outerOf(child);
    if (GtkWidget* holder = gtk_widget_get_parent(piece)) gtk_container_remove(GTK_CONTAINER(holder), piece);
    (void)parent;
    child.attached = false;
}

void ViewReconciler::forget(const std::string& id) {
    auto found = entries_.find(id);
    if (found == entries_.end()) return;
    std::unique_ptr<Entry> e = std::move(found->second);
    entries_.erase(found);
    // The children go with the widget; only their entries are dropped, after it: destroying it unmaps them, and
    // their handlers still read their entries then.
    std::vector<std::unique_ptr<Entry>> descendants;
    std::vector<std::string> pending = e->childIds;
    while (!pending.empty()) {
        std::string next = std::move(pending.back());
        pending.pop_back();
        auto c = entries_.find(next);
        if (c == entries_.end()) continue;
        pending.insert(pending.end(), c->second->childIds.begin(), c->second->childIds.end());
        descendants.push_back(std::move(c->second));
        entries_.erase(c);
    }
    ++counts_.destroyed;
    GtkWidget* top = e->row ? e->row : outerOf(*e);
    gtk_widget_destroy(top);
    for (auto& d : descendants) {
        if (d->row) g_object_unref(d->row);
        g_object_unref(outerOf(*d));
        if (d->style) g_object_unref(d->style);
        ++counts_.destroyed;
    }
    if (e->row) g_object_unref(e->row);
    g_object_unref(outerOf(*e));
    if (e->style) g_object_unref(e->style);
}

void ViewReconciler::setClass(GtkWidget* widget, std::string& current, const std::string& wanted) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    if (!current.empty()) gtk_style_context_remove_class(context, current.c_str());
    if (!wanted.empty()) gtk_style_context_add_class(context, wanted.c_str());
    current = wanted;
}

void ViewReconciler::apply(Entry& e, const Attributes* before, const ViewNode& n) {
    const Attributes& a = n.attrs;
    const bool fresh = before == nullptr;
#define QY_CHANGED(field) (fresh || !(before->field == a.field))
    GtkWidget* w = e.widget;
    GtkWidget* outer = outerOf(e);

    if (QY_CHANGED(hidden)) {
        gtk_widget_set_visible(outer, !a.hidden);
        // A window showing its content shows all of it; a hidden node must stay out of that.
        gtk_widget_set_no_show_all(outer, a.hidden);
        if (e.row) {
            gtk_widget_set_visible(e.row, !a.hidden);
            gtk_widget_set_no_show_all(e.row, a.hidden);
        }
        count(fresh);
    }
    if (QY_CHANGED(enabled)) {
        gtk_widget_set_sensitive(outer, a.enabled);
        count(fresh);
    }
    if ((fresh && a.opacity != 1) || (!fresh && before->opacity != a.opacity) || (!fresh && e.fade.tick && !a.animation)) {
        fadeTo(e, a.opacity, fresh ? std::nullopt : a.animation);
        count(fresh);
    }
    if ((fresh && !a.tooltip.empty()) || (!fresh && before->tooltip != a.tooltip)) {
        gtk_widget_set_tooltip_text(outer, a.tooltip.empty() ? nullptr : widgetText(a.tooltip).c_str());
        count(fresh);
    }
    if ((fresh && !a.foreground.empty()) || (!fresh && before->foreground != a.foreground)) {
        setClass(w, e.foregroundClass, a.foreground.empty() ? std::string() : NamedColors::foregroundClass(a.foreground));
        count(fresh);
    }
    if ((fresh && !a.background.empty()) || (!fresh && before->background != a.background)) {
        setClass(w, e.backgroundClass, a.background.empty() ? std::string() : NamedColors::backgroundClass(a.background));
        count(fresh);
    }
    if (QY_CHANGED(padding) || QY_CHANGED(cornerRadius) || QY_CHANGED(borderWidth) || QY_CHANGED(borderColor) || QY_CHANGED(tag) ||
        QY_CHANGED(foreground) || QY_CHANGED(background) || QY_CHANGED(bezeled) || QY_CHANGED(buttonStyle)) {
        std::string sheet;
        // A colour that is not one of the named ones is a CSS colour ("white"), drawn as it is.
        const auto cssColour = [](const platform::ColorName& name) {
            if (name.empty() || std::ranges::find(NamedColors::table(), std::string_view(name), &NamedColors::Entry::name) != NamedColors::table().end())
                return std::string();
            GdkRGBA rgba{};
            return gdk_rgba_parse(&rgba, name.c_str()) ? hex(rgba) : std::string();
        };
        if (const auto colour = cssColour(a.foreground); !colour.empty()) sheet += "color: " + colour + "; ";
        if (const auto colour = cssColour(a.background); !colour.empty()) sheet += "background-color: " + colour + "; background-image: none; ";
        // The macro-name and step fields read as plain text: no background, no border, no focus ring.
        if (e.kind == ViewKind::textField && (!a.bezeled || a.tag == 1 || a.tag == 2))
            sheet += "background: none; border: none; box-shadow: none; outline: none; ";
        // A bare field is only its text, so its width is its characters'.
        if (e.kind == ViewKind::textField && !a.bezeled) sheet += "padding-left: 0; padding-right: 0; ";
        // A plain or borderless button is its label and nothing around it, as small as that.
        if (e.kind == ViewKind::button && a.buttonStyle != platform::ButtonStyle::bordered)
            sheet += "min-height: 0; min-width: 0; padding: 0; border: none; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none; ";
        const auto& p = a.padding;
        if (!(p == platform::EdgeInsets{}))
            sheet += "padding: " + std::to_string(px(p.top)) + "px " + std::to_string(px(p.trailing)) + "px " + std::to_string(px(p.bottom)) +
                     "px " + std::to_string(px(p.leading)) + "px; ";
        if (a.cornerRadius > 0) sheet += "border-radius: " + std::to_string(px(a.cornerRadius)) + "px; ";
        if (a.borderWidth > 0) {
            std::string colour = "currentColor";
            if (options_.colors) {
                if (auto c = options_.colors->resolve(a.borderColor)) colour = hex(*c);
            }
            sheet += "border: " + std::to_string(px(a.borderWidth)) + "px solid " + colour + "; ";
        }
        if (sheet != e.styleSheet) {
            if (!e.style) {
                e.style = gtk_css_provider_new();
                gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(e.style),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
            }
            // Only the widget's own node: a check box's indicator or an entry's selection keeps the theme's look.
            gtk_style_context_add_class(gtk_widget_get_style_context(w), ownStyleClass);
            const std::string css = std::string(".") + ownStyleClass + " { " + sheet + "}";
            gtk_css_provider_load_from_data(e.style, css.c_str(), -1, nullptr);
            e.styleSheet = sheet;
            count(fresh);
        }
    }
    if (QY_CHANGED(frame)) {
        const auto& f = a.frame;
        auto finite = [](std::optional<double> v) { return v && *v < platform::Frame::infinity ? px(*v) : -1; };
        int width = finite(f.width), height = finite(f.height);
        if (width < 0) width = finite(f.minWidth);
        // A text field takes all the width its frame allows, whatever its text; one of a given width is no wider.
        if (e.kind == ViewKind::textField && !f.width && f.maxWidth && *f.maxWidth < platform::Frame::infinity) {
            width = std::max(width, finite(f.maxWidth));
            gtk_entry_set_width_chars(GTK_ENTRY(w), 1);
        } else if (e.kind == ViewKind::textField && f.width && a.bezeled) {
            gtk_entry_set_width_chars(GTK_ENTRY(w), 1);
        }
        if (height < 0) height = finite(f.minHeight);
        // A fixed size that changes within an animation grows there over the animation, from where it was.
        const int wasWidth = fresh ? -1 : finite(before->frame.width), wasHeight = fresh ? -1 : finite(before->frame.height);
        const bool grows = !fresh && a.animation && a.animation->duration > 0 && wasWidth >= 0 && wasHeight >= 0 &&
                           finite(f.width) >= 0 && finite(f.height) >= 0 && (wasWidth != width || wasHeight != height);
        gtk_widget_set_size_request(outer, width, height);
        if (e.kind == ViewKind::vstack || e.kind == ViewKind::hstack || e.kind == ViewKind::zstack) {
            auto* limits = new Limits{finite(f.width), finite(f.height), finite(f.maxWidth), finite(f.maxHeight)};
            g_object_set_qdata_full(G_OBJECT(w), limitsQuark(), limits, [](gpointer p) { delete static_cast<Limits*>(p); });
            gtk_widget_queue_resize(w);
        }
        if (e.kind == ViewKind::image && width > 0) gtk_image_set_pixel_size(GTK_IMAGE(w), width);
        if (grows) {
            if (!e.fade.tick) fadeTo(e, a.opacity, a.animation);
            e.fade.fromWidth = wasWidth, e.fade.fromHeight = wasHeight, e.fade.toWidth = width, e.fade.toHeight = height;
            applyFixedSize(e, wasWidth, wasHeight);
        }
        count(fresh);
    }

    switch (e.kind) {
    case ViewKind::vstack:
    case ViewKind::hstack:
        if (QY_CHANGED(spacing)) {
            gtk_box_set_spacing(GTK_BOX(w), px(a.spacing));
            count(fresh);
        }
        if (!fresh && before->alignment != a.alignment) {
            // The children take the stack's alignment across its axis.
            for (const auto& id : e.childIds) place(e, *entries_.at(id));
            count(fresh);
        }
        break;
    case ViewKind::text:
        if (QY_CHANGED(text) || QY_CHANGED(font) || QY_CHANGED(highlights)) {
            if (fresh || before->text != a.text) gtk_label_set_text(GTK_LABEL(w), widgetText(a.text).c_str());
            applyText(e, n);
            count(fresh);
        }
        if (QY_CHANGED(lineLimit) || QY_CHANGED(frame) || QY_CHANGED(textAlignment)) {
            GtkLabel* label = GTK_LABEL(w);
            // Text takes as many lines as it needs, up to its frame's largest width (else a readable one) before it
            // wraps. The toolkit counts that width in the widget's own font's
            // characters (the wider of a letter and a digit).
            int chars = 80;
            if (a.frame.maxWidth && *a.frame.maxWidth < platform::Frame::infinity) {
                PangoContext* context = gtk_widget_get_pango_context(w);
                PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context),
                                                                      pango_context_get_language(context));
                const int charWidth = std::max({1, pango_font_metrics_get_approximate_char_width(metrics),
                                                pango_font_metrics_get_approximate_digit_width(metrics)});
                pango_font_metrics_unref(metrics);
                chars = std::max(1, int(px(*a.frame.maxWidth) * PANGO_SCALE / charWidth));
            }
            gtk_label_set_line_wrap(label, a.lineLimit != 1);
            gtk_label_set_max_width_chars(label, a.lineLimit != 1 ? chars : -1);
            gtk_label_set_lines(label, a.lineLimit > 0 ? a.lineLimit : -1);
            gtk_label_set_ellipsize(label, a.lineLimit > 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
            const auto [justify, xalign] = a.textAlignment == platform::TextAlignment::center     ? std::pair{GTK_JUSTIFY_CENTER, 0.5f}
                                           : a.textAlignment == platform::TextAlignment::trailing ? std::pair{GTK_JUSTIFY_RIGHT, 1.0f}
                                                                                                  : std::pair{GTK_JUSTIFY_LEFT, 0.0f};
            gtk_label_set_justify(label, justify);
            gtk_label_set_xalign(label, xalign);
            count(fresh);
        }
        break;
    case ViewKind::image:
        if (QY_CHANGED(image) || QY_CHANGED(frame) || QY_CHANGED(foreground)) {
            std::optional<std::string> file;
            if (a.image.find('/') != std::string::npos) file = a.image;
            else if (options_.imageFile) file = options_.imageFile(a.image);
            GdkPixbuf* pixbuf = nullptr;
            // A file is drawn at the node's size, which an SVG of any size fills sharply.
            if (file) {
                const int width = a.frame.width ? static_cast<int>(*a.frame.width) : -1;
                const int height = a.frame.height ? static_cast<int>(*a.frame.height) : -1;
                pixbuf = gdk_pixbuf_new_from_file_at_size(file->c_str(), width, height, nullptr);
            }
            // An image with a foreground colour is a template: its shapes take that colour, keeping their alpha.
            if (pixbuf && !a.foreground.empty() && options_.colors) {
                if (auto tint = options_.colors->resolve(a.foreground)) {
                    GdkPixbuf* tinted = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
                    g_object_unref(pixbuf);
                    pixbuf = tinted;
                    const int rows = gdk_pixbuf_get_height(pixbuf), columns = gdk_pixbuf_get_width(pixbuf);
                    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
                    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
                    const auto channel = [](double v) { return guchar(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
                    for (int y = 0; y < rows; ++y)
                        for (int x = 0; x < columns; ++x) {
                            guchar* p = pixels + y * stride + x * 4;
                            p[0] = channel(tint->red), p[1] = channel(tint->green), p[2] = channel(tint->blue);
                            p[3] = guchar(p[3] * std::clamp(tint->alpha, 0.0, 1.0) + 0.5);
                        }
                }
            }
            if (pixbuf) {
                gtk_image_set_from_pixbuf(GTK_IMAGE(w), pixbuf);
                g_object_unref(pixbuf);
            } else {
                const int size = gtk_image_get_pixel_size(GTK_IMAGE(w));
                gtk_image_set_from_icon_name(GTK_IMAGE(w), a.image.c_str(), GTK_ICON_SIZE_BUTTON);
                if (size > 0) gtk_image_set_pixel_size(GTK_IMAGE(w), size);
            }
            count(fresh);
        }
        break;
    case ViewKind::button:
    case ViewKind::menuButton:
    case ViewKind::pathControl: {
        const std::string& label = e.kind == ViewKind::pathControl ? a.value : a.text;
        if (!e.container && (fresh || (e.kind == ViewKind::pathControl ? before->value != a.value : before->text != a.text))) {
            gtk_button_set_label(GTK_BUTTON(w), widgetText(label).c_str());
            count(fresh);
        }
        if (!e.container && QY_CHANGED(font)) {
            applyText(e, n);
            count(fresh);
        }
        if (e.kind == ViewKind::button && QY_CHANGED(buttonStyle)) {
            gtk_button_set_relief(GTK_BUTTON(w), a.buttonStyle == platform::ButtonStyle::bordered ? GTK_RELIEF_NORMAL : GTK_RELIEF_NONE);
            count(fresh);
        }
        break;
    }
    case ViewKind::toggle: {
        if ((QY_CHANGED(text) || QY_CHANGED(font)) && GTK_IS_CHECK_BUTTON(w)) {
            gtk_button_set_label(GTK_BUTTON(w), widgetText(a.text).c_str());
            applyText(e, n);
            count(fresh);
        }
        // Compared with what the widget shows: a user's click the view did not take is undone.
        const bool shown = GTK_IS_SWITCH(w) ? gtk_switch_get_active(GTK_SWITCH(w)) : gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
        if (shown != a.on) {
            if (GTK_IS_SWITCH(w)) gtk_switch_set_active(GTK_SWITCH(w), a.on);
            else gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), a.on);
            count(fresh);
        }
        break;
    }
    case ViewKind::textField: {
        GtkEntry* entry = GTK_ENTRY(w);
        // Like a field of the desktop's own, it keeps what the user typed until the view gives it another value.
        if (QY_CHANGED(value) && a.value != gtk_entry_get_text(entry)) {
            gtk_entry_set_text(entry, widgetText(a.value).c_str());
            // A value replaced while the user edits leaves the caret after it, where typing goes on.
            if (gtk_widget_has_focus(w)) gtk_editable_set_position(GTK_EDITABLE(entry), -1);
            count(fresh);
        }
        if (QY_CHANGED(placeholder)) {
            gtk_entry_set_placeholder_text(entry, a.placeholder.empty() ? nullptr : a.placeholder.c_str());
            count(fresh);
        }
        if (QY_CHANGED(font)) {
            applyText(e, n);
            count(fresh);
        }
        // A bare field is as wide as its characters in its own font (a caret's width more), at least what its
        // frame gives: the frame's points per character are too few for the desktop's larger glyphs.
        if (!a.bezeled && (QY_CHANGED(value) || QY_CHANGED(font) || QY_CHANGED(frame) || QY_CHANGED(bezeled))) {
            gtk_entry_set_width_chars(entry, 1);
            PangoLayout* layout = gtk_widget_create_pango_layout(w, a.value.empty() ? "0" : a.value.c_str());
            if (PangoAttrList* attributes = gtk_entry_get_attributes(entry)) pango_layout_set_attributes(layout, attributes);
            int width = 0, height = 0;
            pango_layout_get_pixel_size(layout, &width, &height);
            g_object_unref(layout);
            const int framed = a.frame.width && *a.frame.width < platform::Frame::infinity ? px(*a.frame.width) : -1;
            int requestedHeight = -1;
            gtk_widget_get_size_request(outer, nullptr, &requestedHeight);
            gtk_widget_set_size_request(outer, std::max(framed, width + 2), requestedHeight);
            count(fresh);
        }
        if (a.focused && (fresh || !before->focused)) {
            if (gtk_widget_get_mapped(w))
                gtk_widget_grab_focus(w);
            else
                g_signal_connect(w, "map", G_CALLBACK(grabFocusOnMap), nullptr);
            count(fresh);
        }
        break;
    }
    default:
        break;
    }
#undef QY_CHANGED
}

void ViewReconciler::fadeTo(Entry& e, double opacity, std::optional<platform::Animation> animation) {
    GtkWidget* outer = outerOf(e);
    if (e.fade.tick) {
        gtk_widget_remove_tick_callback(outer, e.fade.tick);
        e.fade.tick = 0;
    }
    if (!animation || animation->duration <= 0) {
        gtk_widget_set_opacity(outer, opacity);
        return;
    }
    // Driven by the frame clock: the fade goes on where the window draws, and stops with its widget.
    e.fade = {0, gtk_widget_get_opacity(outer), opacity, -1, *animation};
    e.fade.tick = gtk_widget_add_tick_callback(
        outer,
        +[](GtkWidget* widget, GdkFrameClock* clock, gpointer data) -> gboolean {
            auto& fade = static_cast<Entry*>(data)->fade;
            const gint64 now = gdk_frame_clock_get_frame_time(clock);
            if (fade.start < 0) fade.start = now;
            const double t = std::min(1.0, double(now - fade.start) / (fade.animation.duration * 1e6));
            const double v = eased(fade.animation.curve, t);
            gtk_widget_set_opacity(widget, fade.from + (fade.to - fade.from) * v);
            if (fade.toWidth >= 0) {
                const auto mix = [v](int from, int to) { return int(std::lround(from + (to - from) * v)); };
                applyFixedSize(*static_cast<Entry*>(data), mix(fade.fromWidth, fade.toWidth), mix(fade.fromHeight, fade.toHeight));
            }
            if (t < 1) return G_SOURCE_CONTINUE;
            if (fade.animation.repeats) {
                // Forever, each time from the start again, until the view stops it.
                fade.start = now;
                return G_SOURCE_CONTINUE;
            }
            fade.tick = 0;
            return G_SOURCE_REMOVE;
        },
        &e, nullptr);
}

void ViewReconciler::applyFixedSize(Entry& e, int width, int height) {
    gtk_widget_set_size_request(outerOf(e), width, height);
    if (auto* limits = static_cast<Limits*>(g_object_get_qdata(G_OBJECT(e.widget), limitsQuark()))) {
        limits->width = width;
        limits->height = height;
        gtk_widget_queue_resize(e.widget);
    }
}

void ViewReconciler::applyText(Entry& e, const ViewNode& n) {
    const Attributes& a = n.attrs;
    PangoAttrList* list = pango_attr_list_new();
    if (a.font) {
        PangoFontDescription* description = fontDescription(parseFaceName(a.font->face), a.font->size);
        pango_attr_list_insert(list, pango_attr_font_desc_new(description));
        pango_font_description_free(description);
    }
    for (const auto& h : a.highlights) {
        const auto start = guint(h.start), end = guint(h.start + h.length);
        auto colour = [&](const platform::ColorName& name) -> std::optional<GdkRGBA> {
            if (name.empty()) return std::nullopt;
            if (options_.colors) return options_.colors->resolve(name);
            GdkRGBA rgba{};
            return gdk_rgba_parse(&rgba, name.c_str()) ? std::optional<GdkRGBA>(rgba) : std::nullopt;
        };
        if (auto fg = colour(h.foreground)) {
            PangoAttribute* attr = pango_attr_foreground_new(guint16(fg->red * 65535), guint16(fg->green * 65535), guint16(fg->blue * 65535));
            attr->start_index = start, attr->end_index = end;
            pango_attr_list_insert(list, attr);
        }
        if (auto bg = colour(h.background)) {
            PangoAttribute* attr = pango_attr_background_new(guint16(bg->red * 65535), guint16(bg->green * 65535), guint16(bg->blue * 65535));
            attr->start_index = start, attr->end_index = end;
            pango_attr_list_insert(list, attr);
        }
        if (!h.underline.empty()) {
            PangoAttribute* line = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            line->start_index = start, line->end_index = end;
            pango_attr_list_insert(list, line);
            if (auto ul = colour(h.underline)) {
                PangoAttribute* attr = pango_attr_underline_color_new(guint16(ul->red * 65535), guint16(ul->green * 65535), guint16(ul->blue * 65535));
                attr->start_index = start, attr->end_index = end;
                pango_attr_list_insert(list, attr);
            }
        }
    }
    if (GTK_IS_LABEL(e.widget)) {
        gtk_label_set_attributes(GTK_LABEL(e.widget), list);
    } else if (GTK_IS_ENTRY(e.widget)) {
        gtk_entry_set_attributes(GTK_ENTRY(e.widget), list);
    } else if (GTK_IS_BUTTON(e.widget)) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(e.widget));
        if (child && GTK_IS_LABEL(child)) gtk_label_set_attributes(GTK_LABEL(child), list);
    }
    pango_attr_list_unref(list);
}

void ViewReconciler::connectSignals(Entry& e, const ViewNode& n) {
    gpointer data = e.target.get();
    auto connectPointer = [&](GtkWidget* w) {
        gtk_widget_add_events(w, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        g_signal_connect(w, "enter-notify-event", G_CALLBACK(+[](GtkWidget*, GdkEventCrossing* event, gpointer d) -> gboolean {
                             auto* t = static_cast<SignalTarget*>(d);
                             if (event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
                             if (const ViewNode* node = t->self->node(t->id); node && node->on.hover) platform::callHandler(node->on.hover, true);
                             return FALSE;
                         }),
                         data);
        g_signal_connect(w, "leave-notify-event", G_CALLBACK(+[](GtkWidget*, GdkEventCrossing* event, gpointer d) -> gboolean {
                             auto* t = static_cast<SignalTarget*>(d);
                             if (event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
                             if (const ViewNode* node = t->self->node(t->id); node && node->on.hover) platform::callHandler(node->on.hover, false);
                             return FALSE;
                         }),
                         data);
        g_signal_connect(w, "button-press-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, gpointer d) -> gboolean {
                             auto* t = static_cast<SignalTarget*>(d);
                             const ViewNode* node = t->self->node(t->id);
                             if (!node || event->type != GDK_BUTTON_PRESS) return FALSE;
                             if (event->button == 3 && node->on.secondaryTap) {
                                 platform::callHandler(node->on.secondaryTap);
                                 return TRUE;
                             }
                             if (event->button == 1 && node->kind == ViewKind::windowDragArea) {
                                 if (GtkWidget* top = gtk_widget_get_toplevel(widget); GTK_IS_WINDOW(top))
                                     gtk_window_begin_move_drag(GTK_WINDOW(top), int(event->button), int(event->x_root), int(event->y_root), event->time);
                                 return TRUE;
                             }
                             return FALSE;
                         }),
                         data);
    };

    switch (e.kind) {
    case ViewKind::button:
    case ViewKind::menuButton:
    case ViewKind::pathControl:
        g_signal_connect(e.widget, "clicked", G_CALLBACK(+[](GtkButton*, gpointer d) {
                             auto* t = static_cast<SignalTarget*>(d);
                             if (t->self->applying_) return;
                             if (const ViewNode* node = t->self->node(t->id); node && node->on.tap) platform::callHandler(node->on.tap);
                         }),
                         data);
        connectPointer(e.widget);
        break;
    case ViewKind::toggle:
        if (GTK_IS_SWITCH(e.widget)) {
            g_signal_connect(e.widget, "notify::active", G_CALLBACK(+[](GObject* w, GParamSpec*, gpointer d) {
                                 auto* t = static_cast<SignalTarget*>(d);
                                 if (t->self->applying_) return;
                                 if (const ViewNode* node = t->self->node(t->id); node && node->on.toggle)
                                     platform::callHandler(node->on.toggle, gtk_switch_get_active(GTK_SWITCH(w)));
                             }),
                             data);
        } else {
            g_signal_connect(e.widget, "toggled", G_CALLBACK(+[](GtkToggleButton* w, gpointer d) {
                                 auto* t = static_cast<SignalTarget*>(d);
                                 if (t->self->applying_) return;
                                 if (const ViewNode* node = t->self->node(t->id); node && node->on.toggle)
                                     platform::callHandler(node->on.toggle, gtk_toggle_button_get_active(w));
                             }),
                             data);
        }
        break;
    case ViewKind::textField:
        g_signal_connect(e.widget, "changed", G_CALLBACK(+[](GtkEditable* w, gpointer d) {
                             auto* t = static_cast<SignalTarget*>(d);
                             if (t->self->applying_) return;
                             if (const ViewNode* node = t->self->node(t->id); node && node->on.change)
                                 platform::callHandler(node->on.change, gtk_entry_get_text(GTK_ENTRY(w)));
                         }),
                         data);
        g_signal_connect(e.widget, "activate", G_CALLBACK(+[](GtkEntry*, gpointer d) {
                             auto* t = static_cast<SignalTarget*>(d);
                             if (const ViewNode* node = t->self->node(t->id); node && node->on.submit) platform::callHandler(node->on.submit);
                         }),
                         data);
        g_signal_connect(e.widget, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer d) -> gboolean {
                             auto* t = static_cast<SignalTarget*>(d);
                             if (event->keyval != GDK_KEY_Escape) return FALSE;
                             const ViewNode* node = t->self->node(t->id);
                             if (!node || !node->on.cancel) return FALSE;
                             // A field that answers Escape keeps it from the window.
                             platform::callHandler(node->on.cancel);
                             return TRUE;
                         }),
                         data);
        g_signal_connect(e.widget, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
                             auto* t = static_cast<SignalTarget*>(d);
                             if (t->self->applying_) return FALSE;
                             if (const ViewNode* node = t->self->node(t->id); node && node->on.endEditing) platform::callHandler(node->on.endEditing);
                             return FALSE;
                         }),
                         data);
        break;
    case ViewKind::windowDragArea:
    case ViewKind::tooltip:
        connectPointer(e.widget);
        break;
    default:
        break;
    }
    if (e.wrapper) {
        connectPointer(e.wrapper);
        g_signal_connect(e.wrapper, "button-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer d) -> gboolean {
                             auto* t = static_cast<SignalTarget*>(d);
                             const ViewNode* node = t->self->node(t->id);
                             if (!node || event->button != 1 || !node->on.tap) return FALSE;
                             platform::callHandler(node->on.tap);
                             return TRUE;
                         }),
                         data);
    }
    if (n.on.appear || n.on.disappear) {
        g_signal_connect(outerOf(e), "map", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                             auto* t = static_cast<SignalTarget*>(d);
                             if (const ViewNode* node = t->self->node(t->id); node && node->on.appear) platform::callHandler(node->on.appear);
                         }),
                         data);
        g_signal_connect(outerOf(e), "unmap", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                             auto* t = static_cast<SignalTarget*>(d);
                             if (const ViewNode* node = t->self->node(t->id); node && node->on.disappear) platform::callHandler(node->on.disappear);
                         }),
                         data);
    }
}

} // namespace quillory::gtk
