#include "platform/gtk/ViewReconciler.h"

#include "platform/gtk/EntryPlaceholder.h"
#include "platform/gtk/NamedColors.h"
#include "platform/gtk/PangoFonts.h"
#include "platform/gtk/WidgetText.h"
#include "platform/x11/KeyCodes.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdio>
#include <deque>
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

// A tap-through layer never takes the pointer: the z-stack holding it answers for it.
bool wantsWrapper(const ViewNode& n) {
    return !seesPointer(n.kind) && n.kind != ViewKind::tapThrough && (n.on.hover || n.on.secondaryTap || n.on.tap);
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

GQuark clickCountQuark() {
    static const GQuark quark = g_quark_from_static_string("quillory-click-count");
    return quark;
}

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

// The object a node's signal handlers are connected with. It outlives the entry when a widget does (a widget being
// destroyed still sends its last signals): the entry's end clears it, and the last connection's end frees it.
struct ViewReconciler::SignalTarget {
    ViewReconciler* self = nullptr;       // null once the node's entry is gone
    const ViewNode* node = nullptr;       // the node in the latest render, whose closures the handlers call
    Entry* entry = nullptr;
    int references = 1;
};

struct ViewReconciler::Entry {
    std::string id;
    std::string key;                 // its identity among its siblings
    ViewKind kind = ViewKind::vstack;
    ViewKind parentKind = ViewKind::vstack;
    Alignment parentAlignment = Alignment::center;
    bool reorderableRows = false;
    bool rowsByPlace = false;        // a list whose rows come by place, only those in view made
    GtkWidget* wrapper = nullptr;    // an event box that gives a windowless widget the pointer
    GtkWidget* scroller = nullptr;   // a list's scrolled window
    GtkWidget* widget = nullptr;     // the node's own widget
    GtkWidget* container = nullptr;  // where the children go; null for a kind without children
    GtkWidget* row = nullptr;        // the list row holding it, inside a list
    NodeFill fills;                  // takes all the room offered, across and along its parent
    Attributes attrs;
    std::vector<std::unique_ptr<Entry>> children;
    // A list's rows that left it lately, by key, kept for when they come back; and the order they left in.
    std::unordered_map<std::string, std::unique_ptr<Entry>> parked;
    std::deque<std::string> parkedOrder;
    // A list by place: each row's top in pixels (and the end), the last row scrolled to, a pending look at what is in
    // view, and the width its rows were given. A row: its place, and the render of it that its widgets show.
    std::vector<int> rowTops;
    std::string rowKeptInView;
    guint rowsInViewIdle = 0;
    int rowWidth = -1;
    std::size_t rowIndex = 0;
    std::unique_ptr<ViewNode> ownNode;
    GtkCssProvider* style = nullptr;
    std::string styleSheet;
    std::string foregroundClass, backgroundClass, borderClass;
    SignalTarget* target = nullptr;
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

// Ends the editing of the text field inside `w` that has its window's keyboard focus, unless the click at `click`
// (on the screen) fell inside that field: the window keeps no focused widget, as after a click on its background.
void endEditingWithin(GtkWidget* w, Point click) {
    GtkWidget* top = gtk_widget_get_toplevel(w);
    GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    if (!focus || !(GTK_IS_ENTRY(focus) || GTK_IS_TEXT_VIEW(focus))) return;
    if (focus != w && !gtk_widget_is_ancestor(focus, w)) return;
    int ox = 0, oy = 0, x = 0, y = 0;
    if (gtk_widget_get_realized(top) && gtk_widget_translate_coordinates(focus, top, 0, 0, &x, &y)) {
        gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
        const double left = ox + x, upper = oy + y;
        if (click.x >= left && click.y >= upper && click.x < left + gtk_widget_get_allocated_width(focus) &&
            click.y < upper + gtk_widget_get_allocated_height(focus))
            return;
    }
    gtk_window_set_focus(GTK_WINDOW(top), nullptr);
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

void ViewReconciler::release(SignalTarget* target) {
    if (--target->references == 0) delete target;
}

void ViewReconciler::connect(gpointer object, const char* signal, GCallback callback, SignalTarget* target) {
    ++target->references;
    g_signal_connect_data(object, signal, callback, target,
                          +[](gpointer data, GClosure*) { release(static_cast<SignalTarget*>(data)); }, GConnectFlags(0));
}

const ViewNode* ViewReconciler::liveNode(gpointer data) {
    auto* t = static_cast<SignalTarget*>(data);
    return t->self ? t->node : nullptr;
}

bool ViewReconciler::settingWidgets(gpointer data) {
    auto* t = static_cast<SignalTarget*>(data);
    return !t->self || t->self->applying_;
}

GtkWidget* ViewReconciler::outerOf(const Entry& e) { return e.wrapper ? e.wrapper : e.scroller ? e.scroller : e.widget; }

ViewReconciler::ViewReconciler(platform::ViewHost& host) : ViewReconciler(host, Options{}) {}

ViewReconciler::ViewReconciler(platform::ViewHost& host, Options options) : host_(host), options_(std::move(options)) {
    rootWidget_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_ref_sink(rootWidget_);
    gtk_widget_set_hexpand(rootWidget_, TRUE);
    gtk_widget_set_vexpand(rootWidget_, TRUE);
    gtk_widget_show(rootWidget_);
    applying_ = true;
    computeFills(host_.current(), fills_);
    root_ = build(host_.current(), ViewKind::vstack);
    gtk_box_pack_start(GTK_BOX(rootWidget_), outerOf(*root_), TRUE, TRUE, 0);
    indexEntries();
    applying_ = false;
    rendered_ = host_.onRender([this](const ViewNode& previous, const ViewNode& current) { reconcile(previous, current); });
    if (options_.colors) {
        themeChanged_ = options_.colors->onChange([this] {
            applying_ = true;
            for (auto& [id, entry] : byId_) {
                const ViewNode* n = entry->target->node;
                if (!n) continue;
                // Highlights are drawn in colours resolved now; a template image takes its colour's other form.
                if (!entry->attrs.highlights.empty()) applyTextAttributes(*entry, *n);
                if (entry->kind == ViewKind::image && !entry->attrs.foreground.empty()) applyImage(*entry, nullptr, *n);
            }
            applying_ = false;
        });
    }
}

ViewReconciler::~ViewReconciler() {
    rendered_.cancel();
    themeChanged_.cancel();
    // The views may be gone already: nothing the widgets send as they go reaches them.
    if (root_) {
        forEach(*root_, [](Entry& e) { e.target->self = nullptr; });
        dispose(std::move(root_));
    }
    gtk_widget_destroy(rootWidget_);
    g_object_unref(rootWidget_);
}

GtkWidget* ViewReconciler::root() const { return rootWidget_; }

GtkWidget* ViewReconciler::widgetForNode(std::string_view id) const {
    if (id.empty()) return rootWidget_;
    auto found = byId_.find(std::string(id));
    return found == byId_.end() ? nullptr : found->second->widget;
}

void ViewReconciler::forEach(Entry& e, const std::function<void(Entry&)>& visit) {
    visit(e);
    for (auto& c : e.children) forEach(*c, visit);
    for (auto& [key, c] : e.parked) forEach(*c, visit);
}

void ViewReconciler::indexEntries() {
    // The rows shown, not those in a list's pool.
    byId_.clear();
    const std::function<void(Entry&)> add = [&](Entry& e) {
        byId_.emplace(e.id, &e);
        for (auto& c : e.children) add(*c);
    };
    if (root_) add(*root_);
}

bool ViewReconciler::sameShape(const Entry& c, const ViewNode& n) {
    return c.kind == n.kind && (c.wrapper != nullptr) == wantsWrapper(n) &&
           (c.kind != ViewKind::list || (c.reorderableRows == n.attrs.reorderable && c.rowsByPlace == bool(n.rows))) &&
           (c.kind != ViewKind::toggle || c.attrs.toggleStyle == n.attrs.toggleStyle) &&
           (c.kind != ViewKind::button || (c.container != nullptr) == !n.children.empty());
}

void ViewReconciler::reconcile(const ViewNode&, const ViewNode& current) {
    applying_ = true;
    fills_.clear();
    computeFills(current, fills_);
    if (root_ && root_->key == current.key && sameShape(*root_, current)) {
        update(*root_, current);
    } else {
        if (root_) dispose(std::move(root_));
        root_ = build(current, ViewKind::vstack);
        gtk_box_pack_start(GTK_BOX(rootWidget_), outerOf(*root_), TRUE, TRUE, 0);
    }
    indexEntries();
    applying_ = false;
}

std::unique_ptr<ViewReconciler::Entry> ViewReconciler::build(const ViewNode& n, ViewKind parentKind) {
    ++counts_.made;
    auto entry = std::make_unique<Entry>();
    Entry& e = *entry;
    e.id = n.id;
    e.key = n.key;
    e.kind = n.kind;
    e.parentKind = parentKind;
    if (auto f = fills_.find(n.id); f != fills_.end()) e.fills = f->second;
    e.target = new SignalTarget{this, &n, &e, 1};

    auto factory = options_.factories.find(n.kind);
    if (factory != options_.factories.end() && factory->second.make) e.widget = factory->second.make(n, host_.controller(n.id));
    if (!e.widget) makeWidget(e, n, parentKind);
    if (wantsWrapper(n)) {
        e.wrapper = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(e.wrapper), FALSE);
        gtk_container_add(GTK_CONTAINER(e.wrapper), e.scroller ? e.scroller : e.widget);
        gtk_widget_show(e.scroller ? e.scroller : e.widget);
    }
    g_object_ref_sink(outerOf(e));
    gtk_widget_set_name(e.widget, n.id.c_str());

    apply(e, nullptr, n);
    e.attrs = n.attrs;
    connectSignals(e, n);
    if (e.rowsByPlace) {
        showRowsInView(e, n, true);
    } else if (e.container) {
        e.children.reserve(n.children.size());
        for (const ViewNode& child : n.children) e.children.push_back(build(child, n.kind));
        arrangeChildren(e, true);
    }
    if (factory != options_.factories.end() && factory->second.update) factory->second.update(e.widget, n, host_.controller(n.id));
    return entry;
}

void ViewReconciler::makeWidget(Entry& e, const ViewNode& n, ViewKind parentKind) {
    switch (n.kind) {
    case ViewKind::vstack:
    case ViewKind::hstack:
        e.widget = e.container = GTK_WIDGET(g_object_new(
            qy_box_get_type(), "orientation", n.kind == ViewKind::vstack ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, nullptr));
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
        // The search field takes the focus as it shows, and still says what it searches.
        keepPlaceholderWhileFocused(GTK_ENTRY(e.widget));
        break;
    case ViewKind::list:
        if (n.rows) {
            // Rows by place lie on a layout as tall as all of them; only those in view have widgets.
            e.rowsByPlace = true;
            e.reorderableRows = n.attrs.reorderable;
            e.widget = e.container = gtk_layout_new(nullptr, nullptr);
            e.scroller = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(e.scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
            gtk_container_add(GTK_CONTAINER(e.scroller), e.widget);
            gtk_widget_show(e.widget);
            break;
        }
        // A list scrolls within the height it is offered: its rows never make its window taller.
        e.widget = e.container = gtk_list_box_new();
        gtk_list_box_set_selection_mode(GTK_LIST_BOX(e.widget), GTK_SELECTION_NONE);
        e.reorderableRows = n.attrs.reorderable;
        e.scroller = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(e.scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(e.scroller), TRUE);
        gtk_container_add(GTK_CONTAINER(e.scroller), e.widget);
        gtk_widget_show(e.widget);
        if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(e.scroller)); viewport && viewport != e.widget) {
            gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
            gtk_widget_show(viewport);
        }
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

void ViewReconciler::update(Entry& e, const ViewNode& n) {
    e.target->node = &n;
    if (e.id != n.id) {
        e.id = n.id;
        gtk_widget_set_name(e.widget, n.id.c_str());
    }
    const bool frameChanged = !(e.attrs.frame == n.attrs.frame);
    if (!(e.attrs == n.attrs)) {
        apply(e, &e.attrs, n);
        e.attrs = n.attrs;
    } else if (e.kind == ViewKind::textField) {
        // What the user typed and the view did not take is undone.
        applyField(e, &e.attrs, n);
    }
    const auto found = fills_.find(n.id);
    const NodeFill fills = found != fills_.end() ? found->second : NodeFill{};
    if (frameChanged || fills.width != e.fills.width || fills.height != e.fills.height) {
        e.fills = fills;
        if (gtk_widget_get_parent(outerOf(e)) && e.parentKind != ViewKind::list) place(e.parentKind, e.parentAlignment, e);
    }
    auto factory = options_.factories.find(n.kind);
    if (factory != options_.factories.end() && factory->second.update) factory->second.update(e.widget, n, host_.controller(n.id));
    if (e.rowsByPlace) showRowsInView(e, n, true);
    else if (e.container) updateChildren(e, n);
}

void ViewReconciler::updateChildren(Entry& e, const ViewNode& n) {
    const std::size_t count = n.children.size();
    // Most renders keep every child in its place: matched in order, with no map.
    bool inOrder = e.children.size() == count;
    for (std::size_t i = 0; inOrder && i < count; ++i)
        inOrder = e.children[i]->key == n.children[i].key && sameShape(*e.children[i], n.children[i]);
    if (inOrder) {
        for (std::size_t i = 0; i < count; ++i) update(*e.children[i], n.children[i]);
        return;
    }

    // Children are matched by key among their siblings: a kept child keeps its widget wherever it moved.
    std::vector<std::unique_ptr<Entry>> old = std::move(e.children);
    std::unordered_map<std::string_view, std::size_t> byKey;
    byKey.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i) byKey.emplace(old[i]->key, i);
    e.children.clear();
    e.children.reserve(count);
    for (const ViewNode& child : n.children) {
        auto found = byKey.find(child.key);
        std::unique_ptr<Entry> kept;
        if (found != byKey.end() && old[found->second] && sameShape(*old[found->second], child)) {
            kept = std::move(old[found->second]);
        } else if (auto parked = e.parked.find(child.key); parked != e.parked.end()) {
            // A row that comes back (a search taken back) takes its widgets out of the list's pool.
            if (sameShape(*parked->second, child)) kept = std::move(parked->second);
            else dispose(std::move(parked->second));
            e.parked.erase(parked);
        }
        if (kept) {
            update(*kept, child);
            e.children.push_back(std::move(kept));
        } else {
            // New, or another kind under the same key: made anew once the old one is gone.
            e.children.push_back(nullptr);
        }
    }
    for (auto& gone : old)
        if (gone) {
            if (e.kind == ViewKind::list) park(e, std::move(gone));
            else dispose(std::move(gone));
        }
    for (std::size_t i = 0; i < count; ++i)
        if (!e.children[i]) e.children[i] = build(n.children[i], n.kind);
    arrangeChildren(e, false);
}

namespace {

// Rows made beyond each edge of the view, so a short scroll shows rows already drawn.
constexpr std::size_t rowsBeyondView = 4;
// Rows parked for another row to take when it scrolls into view.
constexpr std::size_t rowsParkedByPlace = 48;

constexpr const char* rowIndexKey = "quillory-row-index";

} // namespace

GtkWidget* ViewReconciler::listRowFor(Entry& list, Entry& child) {
    if (child.row) return child.row;
    GtkWidget* outer = outerOf(child);
    // A row's place: a list box's own for a list of children; on a list by place, the row's index as it was put.
    static const auto placeOf = +[](GtkWidget* handle) {
        GtkWidget* parent = gtk_widget_get_parent(handle);
        if (GTK_IS_LIST_BOX_ROW(parent)) return gtk_list_box_row_get_index(GTK_LIST_BOX_ROW(parent));
        return int(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(handle), rowIndexKey)));
    };
    GtkWidget* handle = nullptr;
    if (list.rowsByPlace) {
        // Rows by place lie on the layout in an event box of their own, which also starts their drags.
        child.row = handle = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(handle), FALSE);
        g_object_ref_sink(child.row);
        gtk_container_add(GTK_CONTAINER(handle), outer);
        if (!list.reorderableRows) return child.row;
    } else {
        child.row = gtk_list_box_row_new();
        g_object_ref_sink(child.row);
        // The row's own views take its clicks; a row the theme thinks activatable is shaded under the pointer and
        // while pressed, which shows through the row's insets as a frame (and stays on a row a drag left under it).
        gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(child.row), FALSE);
    }
    if (list.reorderableRows) {
        if (!handle) {
            // Rows have no window; an event box of their own lets a drag start on them.
            handle = gtk_event_box_new();
            gtk_container_add(GTK_CONTAINER(handle), outer);
            gtk_container_add(GTK_CONTAINER(child.row), handle);
        }
        static GtkTargetEntry target{const_cast<char*>(rowTargetName), GTK_TARGET_SAME_APP, 0};
        gtk_drag_source_set(handle, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_MOVE);
        gtk_drag_dest_set(handle, GTK_DEST_DEFAULT_ALL, &target, 1, GDK_ACTION_MOVE);
        g_signal_connect(handle, "drag-data-get", G_CALLBACK(+[](GtkWidget* w, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
                             const std::string place = std::to_string(placeOf(w));
                             gtk_selection_data_set(data, gdk_atom_intern_static_string(rowTargetName), 8,
                                                    reinterpret_cast<const guchar*>(place.data()), gint(place.size()));
                         }),
                         nullptr);
        connect(handle, "drag-data-received",
                G_CALLBACK(+[](GtkWidget* w, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint, gpointer d) {
                    const guchar* bytes = gtk_selection_data_get_data(data);
                    const gint length = gtk_selection_data_get_length(data);
                    if (!bytes || length <= 0) return;
                    const std::string text(reinterpret_cast<const char*>(bytes), std::size_t(length));
                    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return;
                    const std::size_t from = std::stoul(text);
                    const int to = placeOf(w);
                    const ViewNode* node = liveNode(d);
                    if (node && node->on.move && to >= 0 && std::size_t(to) != from) platform::callHandler(node->on.move, from, std::size_t(to));
                }),
                list.target);
        gtk_widget_show(handle);
        if (list.rowsByPlace) return child.row;
    } else {
        gtk_container_add(GTK_CONTAINER(child.row), outer);
    }
    gtk_widget_set_visible(child.row, !child.attrs.hidden);
    gtk_widget_set_no_show_all(child.row, child.attrs.hidden);
    return child.row;
}

void ViewReconciler::scheduleRowsInView(Entry& list) {
    if (list.rowsInViewIdle) return;
    // After the layout pass that moved the view: rows are made and placed outside it, before the frame is drawn.
    list.rowsInViewIdle = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE + 10,
        +[](gpointer d) -> gboolean {
            auto* t = static_cast<SignalTarget*>(d);
            if (!t->self || !t->entry) return G_SOURCE_REMOVE;
            Entry& e = *t->entry;
            e.rowsInViewIdle = 0;
            if (const ViewNode* node = t->node) {
                ViewReconciler& self = *t->self;
                const bool was = self.applying_;
                self.applying_ = true;
                self.showRowsInView(e, *node, false);
                self.indexEntries();
                self.applying_ = was;
            }
            return G_SOURCE_REMOVE;
        },
        list.target, +[](gpointer d) { release(static_cast<SignalTarget*>(d)); });
    ++list.target->references;
}

void ViewReconciler::placeRow(Entry& list, Entry& row) {
    const int top = list.rowTops[row.rowIndex], height = list.rowTops[row.rowIndex + 1] - top;
    GtkWidget* holder = row.row;
    g_object_set_data(G_OBJECT(holder), rowIndexKey, GSIZE_TO_POINTER(row.rowIndex));
    int w = -1, h = -1;
    gtk_widget_get_size_request(holder, &w, &h);
    if (w != list.rowWidth || h != height) gtk_widget_set_size_request(holder, list.rowWidth, height);
    if (!gtk_widget_get_parent(holder)) {
        gtk_layout_put(GTK_LAYOUT(list.container), holder, 0, top);
        return;
    }
    int x = 0, y = 0;
    gtk_container_child_get(GTK_CONTAINER(list.container), holder, "x", &x, "y", &y, nullptr);
    if (y != top || x != 0) gtk_layout_move(GTK_LAYOUT(list.container), holder, 0, top);
}

void ViewReconciler::showRowsInView(Entry& e, const ViewNode& n, bool rendered) {
    const platform::ListRows& rows = *n.rows;
    GtkLayout* layout = GTK_LAYOUT(e.container);
    GtkAdjustment* vertical = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(layout));
    const int width = std::max(1, gtk_widget_get_allocated_width(e.scroller));
    if (rendered || int(e.rowTops.size()) != int(rows.count) + 1) {
        e.rowTops.assign(rows.count + 1, 0);
        for (std::size_t i = 0; i < rows.count; ++i)
            e.rowTops[i + 1] = e.rowTops[i] + std::max(1, int(std::lround(rows.height ? rows.height(i) : 24)));
    }
    const int total = e.rowTops.back();
    guint layoutWidth = 0, layoutHeight = 0;
    gtk_layout_get_size(layout, &layoutWidth, &layoutHeight);
    if (int(layoutWidth) != width || int(layoutHeight) != total) gtk_layout_set_size(layout, guint(width), guint(total));
    e.rowWidth = width;

    // The row kept in view, once the view has a height: scrolled to only when it became another row.
    double page = gtk_adjustment_get_page_size(vertical);
    if (rows.keptInView && *rows.keptInView < rows.count && page > 1) {
        const std::size_t kept = *rows.keptInView;
        std::string key = rows.key(kept);
        if (key != e.rowKeptInView) {
            const double top = e.rowTops[kept], bottom = e.rowTops[kept + 1], value = gtk_adjustment_get_value(vertical);
            if (top < value) gtk_adjustment_set_value(vertical, top);
            else if (bottom > value + page) gtk_adjustment_set_value(vertical, bottom - page);
            e.rowKeptInView = std::move(key);
        }
    } else if (!rows.keptInView) {
        e.rowKeptInView.clear();
    }

    // The rows in view, from the scrolled place; before the view has a height, as many as a tall window shows.
    const double value = gtk_adjustment_get_value(vertical);
    if (page <= 1) page = std::max(gtk_widget_get_allocated_height(e.scroller), 1000);
    const auto at = [&](double y) {
        return std::size_t(std::max<std::ptrdiff_t>(0, std::upper_bound(e.rowTops.begin(), e.rowTops.end(), int(y)) - e.rowTops.begin() - 1));
    };
    const std::size_t first = rows.count ? std::min(rows.count, at(value) > rowsBeyondView ? at(value) - rowsBeyondView : 0) : 0;
    const std::size_t last = std::min(rows.count, at(value + page) + 1 + rowsBeyondView);

    // Rows matched by key: a row still in view keeps its widgets, one that comes back takes its own from the pool,
    // a new one takes any parked row of its shape, and only then are widgets made.
    std::vector<std::unique_ptr<Entry>> old = std::move(e.children);
    std::unordered_map<std::string_view, std::size_t> byKey;
    byKey.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i) byKey.emplace(old[i]->key, i);
    e.children.clear();
    e.children.reserve(last - first);
    std::vector<std::pair<std::size_t, std::unique_ptr<ViewNode>>> fresh;
    for (std::size_t i = first; i < last; ++i) {
        const std::string key = rows.key(i);
        std::unique_ptr<Entry> kept;
        bool stayed = false;
        if (auto found = byKey.find(key); found != byKey.end() && old[found->second]) {
            kept = std::move(old[found->second]);
            stayed = true;
        } else if (auto parked = e.parked.find(key); parked != e.parked.end()) {
            kept = std::move(parked->second);
            e.parked.erase(parked);
        }
        // A row that stayed in view through a scroll shows what it showed.
        if (kept && stayed && !rendered && kept->ownNode) {
            kept->rowIndex = i;
            e.children.push_back(std::move(kept));
            continue;
        }
        auto node = std::make_unique<ViewNode>(platform::renderListRow(rows, i));
        computeFills(*node, fills_);
        if (kept && sameShape(*kept, *node)) {
            update(*kept, *node);
            kept->ownNode = std::move(node);
            kept->rowIndex = i;
            e.children.push_back(std::move(kept));
            continue;
        }
        if (kept) dispose(std::move(kept));
        e.children.push_back(nullptr);
        fresh.emplace_back(i, std::move(node));
    }
    for (auto& gone : old)
        if (gone) park(e, std::move(gone));
    for (auto& [i, node] : fresh) {
        auto& slot = e.children[i - first];
        // Another row's widgets, parked, are taken over when they have the same shape.
        for (auto& key : e.parkedOrder) {
            auto parked = e.parked.find(key);
            if (parked == e.parked.end() || !sameShape(*parked->second, *node)) continue;
            slot = std::move(parked->second);
            e.parked.erase(parked);
            slot->key = node->key;
            update(*slot, *node);
            break;
        }
        if (!slot) {
            slot = build(*node, ViewKind::list);
            listRowFor(e, *slot);
        }
        slot->ownNode = std::move(node);
        slot->rowIndex = i;
    }
    if (!fresh.empty()) std::erase_if(e.parkedOrder, [&](const std::string& key) { return !e.parked.contains(key); });
    for (auto& c : e.children) {
        c->parentKind = ViewKind::list;
        placeRow(e, *c);
        gtk_widget_set_visible(c->row, !c->attrs.hidden);
    }
}

void ViewReconciler::arrangeChildren(Entry& e, bool fresh) {
    switch (e.kind) {
    case ViewKind::list: {
        // Each row to its place, from the top: a row already there is not touched, one elsewhere is moved.
        auto* list = GTK_LIST_BOX(e.container);
        for (std::size_t i = 0; i < e.children.size(); ++i) {
            Entry& c = *e.children[i];
            c.parentKind = ViewKind::list;
            GtkWidget* row = listRowFor(e, c);
            if (!fresh && GTK_WIDGET(gtk_list_box_get_row_at_index(list, int(i))) == row) continue;
            if (gtk_widget_get_parent(row)) gtk_container_remove(GTK_CONTAINER(e.container), row);
            gtk_list_box_insert(list, row, int(i));
        }
        break;
    }
    case ViewKind::zstack:
        // The first layer is the overlay's child and sizes it, the others lie over it: all taken out and put back.
        for (auto& c : e.children)
            if (gtk_widget_get_parent(outerOf(*c))) gtk_container_remove(GTK_CONTAINER(e.container), outerOf(*c));
        for (std::size_t i = 0; i < e.children.size(); ++i) {
            Entry& c = *e.children[i];
            GtkWidget* outer = outerOf(c);
            if (i == 0) {
                gtk_container_add(GTK_CONTAINER(e.container), outer);
            } else {
                gtk_overlay_add_overlay(GTK_OVERLAY(e.container), outer);
                // A layer that lets presses through takes none itself; the ones under it get them.
                gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(e.container), outer, c.kind == ViewKind::tapThrough);
            }
            place(e.kind, e.attrs.alignment, c);
        }
        break;
    default:
        for (std::size_t i = 0; i < e.children.size(); ++i) {
            Entry& c = *e.children[i];
            GtkWidget* outer = outerOf(c);
            if (!gtk_widget_get_parent(outer)) {
                gtk_box_pack_start(GTK_BOX(e.container), outer, FALSE, TRUE, 0);
                place(e.kind, e.attrs.alignment, c);
            }
            if (!fresh) gtk_box_reorder_child(GTK_BOX(e.container), outer, int(i));
        }
        break;
    }
    for (auto& c : e.children) c->parentAlignment = e.attrs.alignment;
}

void ViewReconciler::place(ViewKind parentKind, Alignment alignment, Entry& child) {
    child.parentKind = parentKind;
    child.parentAlignment = alignment;
    if (parentKind == ViewKind::list) return;  // a row spans the list
    GtkWidget* outer = outerOf(child);
    const bool spacer = child.kind == ViewKind::spacer, divider = child.kind == ViewKind::divider;
    // A spacer grows along its stack. A node that fills grows both ways and says so to the stacks around it, which
    // then grow too unless their frames bound them; the others keep their own size, placed by the stack's alignment.
    const bool wide = spacer ? parentKind != ViewKind::vstack : child.fills.width;
    const bool tall = spacer ? parentKind != ViewKind::hstack : child.fills.height;
    gtk_widget_set_hexpand(outer, wide);
    gtk_widget_set_vexpand(outer, tall);
    switch (parentKind) {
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

void ViewReconciler::park(Entry& list, std::unique_ptr<Entry> row) {
    // Out of the list, as if gone (its last signals reach the render that dropped it), but its widgets kept.
    if (row->row && gtk_widget_get_parent(row->row)) gtk_container_remove(GTK_CONTAINER(list.container), row->row);
    forEach(*row, [](Entry& d) { d.target->node = nullptr; });
    // A bounded pool: the rows parked longest ago go first.
    const std::size_t kept = list.rowsByPlace ? rowsParkedByPlace : 2000;
    list.parkedOrder.push_back(row->key);
    list.parked[row->key] = std::move(row);
    while (list.parked.size() > kept && !list.parkedOrder.empty()) {
        auto oldest = list.parked.find(list.parkedOrder.front());
        list.parkedOrder.pop_front();
        if (oldest == list.parked.end()) continue;
        dispose(std::move(oldest->second));
        list.parked.erase(oldest);
    }
    // Keys taken back out of the pool leave stale places in its order; they are dropped once they are many.
    if (list.parkedOrder.size() > 2 * kept)
        std::erase_if(list.parkedOrder, [&](const std::string& key) { return !list.parked.contains(key); });
}

void ViewReconciler::dispose(std::unique_ptr<Entry> e) {
    std::vector<Entry*> all;
    forEach(*e, [&](Entry& d) { all.push_back(&d); });
    for (Entry* d : all)
        if (d->fade.tick) {
            gtk_widget_remove_tick_callback(outerOf(*d), d->fade.tick);
            d->fade.tick = 0;
        }
    // The children go with the widget. Its last signals (unmapped, left by the pointer) still reach the nodes of the
    // render that dropped them; after that, nothing does.
    gtk_widget_destroy(e->row ? e->row : outerOf(*e));
    for (Entry* d : all) {
        d->target->self = nullptr;
        d->target->node = nullptr;
        d->target->entry = nullptr;
        release(d->target);
        if (d->row) g_object_unref(d->row);
        g_object_unref(outerOf(*d));
        if (d->style) g_object_unref(d->style);
        ++counts_.destroyed;
    }
}

void ViewReconciler::setClass(GtkWidget* widget, std::string& current, const std::string& wanted) {
    if (current == wanted) return;
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    if (!current.empty()) gtk_style_context_remove_class(context, current.c_str());
    if (!wanted.empty()) gtk_style_context_add_class(context, wanted.c_str());
    current = wanted;
}

// Every node's attributes go through the same steps, in this order, with each render that changed them: what every
// kind has (visibility, colours, the style sheet, the frame), then what its kind has.
void ViewReconciler::apply(Entry& e, const Attributes* before, const ViewNode& n) {
    applyCommon(e, before, n);
    applyStyle(e, before, n);
    applyFrame(e, before, n);
    switch (e.kind) {
    case ViewKind::vstack:
    case ViewKind::hstack: applyStack(e, before, n); break;
    case ViewKind::text: applyLabel(e, before, n); break;
    case ViewKind::image: applyImage(e, before, n); break;
    case ViewKind::button:
    case ViewKind::menuButton:
    case ViewKind::pathControl: applyButton(e, before, n); break;
    case ViewKind::toggle: applyToggle(e, before, n); break;
    case ViewKind::textField: applyField(e, before, n); break;
    default: break;
    }
}

#define QY_CHANGED(field) (fresh || !(before->field == a.field))

void ViewReconciler::applyCommon(Entry& e, const Attributes* before, const ViewNode& n) {
    const Attributes& a = n.attrs;
    const bool fresh = before == nullptr;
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
    // Named colours are classes: the colour set in force when the widget draws decides, so a theme switch holds.
    if ((fresh && !a.foreground.empty()) || (!fresh && before->foreground != a.foreground)) {
        setClass(w, e.foregroundClass, a.foreground.empty() ? std::string() : NamedColors::foregroundClass(a.foreground));
        count(fresh);
    }
    if ((fresh && !a.background.empty()) || (!fresh && before->background != a.background)) {
        setClass(w, e.backgroundClass, a.background.empty() ? std::string() : NamedColors::backgroundClass(a.background));
        count(fresh);
    }
    const bool bordered = a.borderWidth > 0 && !a.borderColor.empty();
    if ((fresh && bordered) || (!fresh && (before->borderColor != a.borderColor || before->borderWidth != a.borderWidth))) {
        setClass(w, e.borderClass, bordered ? NamedColors::borderClass(a.borderColor) : std::string());
        count(fresh);
    }
    if (!fresh && a.endEditingClick.count != before->endEditingClick.count) {
        endEditingWithin(outer, a.endEditingClick.location);
        count(fresh);
    }
}

void ViewReconciler::applyStyle(Entry& e, const Attributes* before, const ViewNode& n) {
    const Attributes& a = n.attrs;
    const bool fresh = before == nullptr;
    if (!(QY_CHANGED(padding) || QY_CHANGED(cornerRadius) || QY_CHANGED(shadow) || QY_CHANGED(borderWidth) || QY_CHANGED(borderColor) || QY_CHANGED(tag) ||
          QY_CHANGED(foreground) || QY_CHANGED(background) || QY_CHANGED(bezeled) || QY_CHANGED(buttonStyle)))
        return;
    const std::string pressed = pressedStyleSheet(e.kind, a);
    const std::string sheet = styleSheet(e.kind, a) + (pressed.empty() ? "" : "} :active { " + pressed);
    if (sheet == e.styleSheet) return;
    GtkWidget* w = e.widget;
    if (!e.style) {
        e.style = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(e.style), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    // Only the widget's own node: a check box's indicator or an entry's selection keeps the theme's look.
    gtk_style_context_add_class(gtk_widget_get_style_context(w), ownStyleClass);
    std::string css = std::string(".") + ownStyleClass + " { " + styleSheet(e.kind, a) + "}";
    if (!pressed.empty()) css += std::string(" .") + ownStyleClass + ":active { " + pressed + "}";
    gtk_css_provider_load_from_data(e.style, css.c_str(), -1, nullptr);
    e.styleSheet = sheet;
    count(fresh);
}

// One table for every kind: what a node's widget is drawn with besides the theme, from its attributes alone.
std::string ViewReconciler::styleSheet(ViewKind kind, const Attributes& a) {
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
    if (kind == ViewKind::textField && (!a.bezeled || a.tag == 1 || a.tag == 2))
        sheet += "background: none; border-style: none; box-shadow: none; outline: none; ";
    // A title field is as high as its line: the theme's entry height would make its strip taller than drawn.
    if (kind == ViewKind::textField && a.tag == 1) sheet += "min-height: 0; padding-top: 0; padding-bottom: 0; ";
    // A bare field is only its text, so its width is its characters'.
    if (kind == ViewKind::textField && !a.bezeled) sheet += "padding-left: 0; padding-right: 0; ";
    // A plain or borderless button (a menu button too) is its label and nothing around it, as small as that; a
    // fill of its own (a call to action's) is drawn by its colour class, which a reset here would hide.
    if ((kind == ViewKind::button && a.buttonStyle != platform::ButtonStyle::bordered) || kind == ViewKind::menuButton) {
        sheet += "min-height: 0; min-width: 0; padding: 0; border-style: none; border-width: 0; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none; ";
        if (a.background.empty()) sheet += "background: none; ";
    }
    // GTK takes no negative padding: a node drawn closer than its content asks for gets none.
    const auto& p = a.padding;
    const auto side = [](double v) { return std::to_string(std::max(0, px(v))) + "px"; };
    if (!(p == platform::EdgeInsets{})) sheet += "padding: " + side(p.top) + " " + side(p.trailing) + " " + side(p.bottom) + " " + side(p.leading) + "; ";
    if (a.cornerRadius > 0) sheet += "border-radius: " + std::to_string(px(a.cornerRadius)) + "px; ";
    // After the plain button's reset, which takes the theme's shadow away.
    if (a.shadow) {
        GdkRGBA rgba{};
        if (!gdk_rgba_parse(&rgba, a.shadow->color.c_str())) rgba = {0, 0, 0, 1};
        rgba.alpha *= a.shadow->opacity;
        g_autofree gchar* colour = gdk_rgba_to_string(&rgba);
        sheet += "box-shadow: " + std::to_string(px(a.shadow->x)) + "px " + std::to_string(px(a.shadow->y)) + "px " +
                 std::to_string(px(a.shadow->radius)) + "px " + colour + "; ";
    }
    if (a.borderWidth > 0) {
        // Its colour comes from the node's border class, resolved as it draws; without one it is the text's.
        sheet += "border-style: solid; border-width: " + std::to_string(px(a.borderWidth)) + "px; ";
        if (a.borderColor.empty()) sheet += "border-color: currentColor; ";
        else if (const auto colour = cssColour(a.borderColor); !colour.empty()) sheet += "border-color: " + colour + "; ";
    }
    return sheet;
}

// How a button the theme draws nothing around shows that it is held down: its label dims, as the theme's own
// buttons change their look.
std::string ViewReconciler::pressedStyleSheet(ViewKind kind, const Attributes& a) {
    if ((kind == ViewKind::button && a.buttonStyle != platform::ButtonStyle::bordered) || kind == ViewKind::menuButton)
        return "opacity: 0.55; ";
    return {};
}

void ViewReconciler::applyFrame(Entry& e, const Attributes* before, const ViewNode& n) {
    const Attributes& a = n.attrs;
    const bool fresh = before == nullptr;
    if (!QY_CHANGED(frame)) return;
    GtkWidget* w = e.widget;
    GtkWidget* outer = outerOf(e);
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
    const bool grows = !fresh && a.animation && a.animation->duration > 0 && wasWidth >= 0 && wasHeight >= 0 && finite(f.width) >= 0 &&
                       finite(f.height) >= 0 && (wasWidth != width || wasHeight != height);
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

void ViewReconciler::applyStack(Entry& e, const Attributes* before, const ViewNode& n) {
    const Attributes& a = n.attrs;
    const bool fresh = before == nullptr;
    if (QY_CHANGED(spacing)) {
        gtk_box_set_spacing(GTK_BOX(e.widget), px(a.spacing));
        count(fresh);
    }
    if (!fresh && before->alignment != a.alignment) {
        // The children take the stack's alignment across its axis.
        for (auto& c : e.children) place(e.kind, a.alignment, *c);
        count(fresh);
    }
}

void ViewReconciler::applyLabel(Entry& e, const Attributes* before, const ViewNode& n) {
    const Attributes& a = n.attrs;
    const bool fresh = before == nullptr;
    GtkWidget* w = e.widget;
    if (QY_CHANGED(text) || QY_CHANGED(font) || QY_CHANGED(highlights) || QY_CHANGED(spacing)) {
        if (fresh || before->text != a.text) gtk_label_set_text(GTK_LABEL(w), widgetText(a.text).c_str());
        applyTextAttributes(e, n);
        count(fresh);
    }
    if (QY_CHANGED(lineLimit) || QY_CHANGED(frame) || QY_CHANGED(textAlignment)) {
        GtkLabel* label = GTK_LABEL(w);
        // Text takes as many lines as it needs, up to its frame's largest width (else a readable one) before it
        // wraps. The toolkit counts that width in the widget's own font's characters (the wider of a letter and a
        // digit).
        int chars = 80;
        if (a.frame.maxWidth && *a.frame.maxWidth < platform::Frame::infinity) {
            PangoContext* context = gtk_widget_get_pango_context(w);
            PangoFontMetrics* metrics =
                pango_context_get_metrics(context, pango_context_get_font_description(context), pango_context_get_language(context));
            const int charWidth = std::max(
                {1, pango_font_metrics_get_approximate_char_width(metrics), pango_font_metrics_get_approximate_digit_width(metrics)});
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
}

void ViewReconciler::applyImage(Entry& e, const Attributes* before, const ViewNode& n) {
    const Attributes& a = n.attrs;
    const bool fresh = before == nullptr;
    GtkWidget* w = e.widget;
    if (!(QY_CHANGED(image) || QY_CHANGED(frame) || QY_CHANGED(foreground))) return;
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

void ViewReconciler::applyButton(Entry& e, const Attributes* before, const ViewNode& n) {
    const Attributes& a = n.attrs;
    const bool fresh = before == nullptr;
    GtkWidget* w = e.widget;
    const std::string& label = e.kind == ViewKind::pathControl ? a.value : a.text;
    const bool labelChanged = !e.container && (fresh || (e.kind == ViewKind::pathControl ? before->value != a.value : before->text != a.text));
    if (labelChanged) {
        if (e.kind == ViewKind::pathControl) {
            // The label keeps its place in the button; a long path is cut in its middle rather than widening it.
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
            if (child && GTK_IS_LABEL(child)) gtk_label_set_text(GTK_LABEL(child), widgetText(label).c_str());
        } else {
            gtk_button_set_label(GTK_BUTTON(w), widgetText(label).c_str());
        }
        count(fresh);
    }
    // A new label is a new label widget: it takes the node's font again.
    if (!e.container && (labelChanged || QY_CHANGED(font))) {
        applyTextAttributes(e, n);
        count(fresh);
    }
    if (e.kind == ViewKind::button && QY_CHANGED(buttonStyle)) {
        gtk_button_set_relief(GTK_BUTTON(w), a.buttonStyle == platform::ButtonStyle::bordered ? GTK_RELIEF_NORMAL : GTK_RELIEF_NONE);
        count(fresh);
    }
}

void ViewReconciler::applyToggle(Entry& e, const Attributes* before, const ViewNode& n) {
    const Attributes& a = n.attrs;
    const bool fresh = before == nullptr;
    GtkWidget* w = e.widget;
    if ((QY_CHANGED(text) || QY_CHANGED(font)) && GTK_IS_CHECK_BUTTON(w)) {
        gtk_button_set_label(GTK_BUTTON(w), widgetText(a.text).c_str());
        applyTextAttributes(e, n);
        count(fresh);
    }
    // Compared with what the widget shows: a user's click the view did not take is undone.
    const bool shown = GTK_IS_SWITCH(w) ? gtk_switch_get_active(GTK_SWITCH(w)) : gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
    if (shown != a.on) {
        if (GTK_IS_SWITCH(w)) gtk_switch_set_active(GTK_SWITCH(w), a.on);
        else gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), a.on);
        count(fresh);
    }
}

void ViewReconciler::applyField(Entry& e, const Attributes* before, const ViewNode& n) {
    const Attributes& a = n.attrs;
    const bool fresh = before == nullptr;
    GtkWidget* w = e.widget;
    GtkWidget* outer = outerOf(e);
    GtkEntry* entry = GTK_ENTRY(w);
    // After every render the field shows the node's value: an edit the view refused does not stay on screen.
    if (a.value != gtk_entry_get_text(entry)) {
        const int caret = gtk_editable_get_position(GTK_EDITABLE(entry));
        gtk_entry_set_text(entry, widgetText(a.value).c_str());
        // A value the view gave while the user edits leaves the caret where it was, within the new text.
        if (gtk_widget_has_focus(w)) gtk_editable_set_position(GTK_EDITABLE(entry), std::min(caret, int(g_utf8_strlen(a.value.c_str(), -1))));
        count(fresh);
    }
    if (QY_CHANGED(placeholder)) {
        gtk_entry_set_placeholder_text(entry, a.placeholder.empty() ? nullptr : widgetText(a.placeholder).c_str());
        count(fresh);
    }
    if (QY_CHANGED(font)) {
        applyTextAttributes(e, n);
        count(fresh);
    }
    // A bare field is as wide as its characters in its own font (a caret's width more), at least what its frame
    // gives: the frame's points per character are too few for the desktop's larger glyphs.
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
        if (gtk_widget_get_mapped(w)) gtk_widget_grab_focus(w);
        else g_signal_connect(w, "map", G_CALLBACK(grabFocusOnMap), nullptr);
        count(fresh);
    }
}

#undef QY_CHANGED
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

void ViewReconciler::applyTextAttributes(Entry& e, const ViewNode& n) {
    const Attributes& a = n.attrs;
    PangoAttrList* list = pango_attr_list_new();
    if (a.font) {
        PangoFontDescription* description = fontDescription(parseFaceName(a.font->face), a.font->size);
        pango_attr_list_insert(list, pango_attr_font_desc_new(description));
        pango_font_description_free(description);
    }
    // A text's spacing is the room between its lines.
    if (e.kind == ViewKind::text && a.spacing > 0) {
        PangoAttribute* spacing = pango_attr_line_height_new_absolute(int((a.spacing + (a.font ? a.font->size : 13) * 1.2) * PANGO_SCALE));
        pango_attr_list_insert(list, spacing);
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
        // A button's label, or the label beside a menu button's arrow.
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(e.widget));
        if (child && GTK_IS_CONTAINER(child) && !GTK_IS_LABEL(child)) {
            GtkWidget* found = nullptr;
            gtk_container_forall(GTK_CONTAINER(child), +[](GtkWidget* w, gpointer out) {
                auto** label = static_cast<GtkWidget**>(out);
                if (!*label && GTK_IS_LABEL(w)) *label = w;
            }, &found);
            if (GTK_IS_ALIGNMENT(child) || !found) {
                if (GtkWidget* inner = GTK_IS_BIN(child) ? gtk_bin_get_child(GTK_BIN(child)) : nullptr; inner && GTK_IS_CONTAINER(inner))
                    gtk_container_forall(GTK_CONTAINER(inner), +[](GtkWidget* w, gpointer out) {
                        auto** label = static_cast<GtkWidget**>(out);
                        if (!*label && GTK_IS_LABEL(w)) *label = w;
                    }, &found);
            }
            child = found;
        }
        if (child && GTK_IS_LABEL(child)) gtk_label_set_attributes(GTK_LABEL(child), list);
    }
    pango_attr_list_unref(list);
}


platform::TapEvent ViewReconciler::tapEvent(GtkWidget* widget, const GdkEventButton* event, const ViewNode& node) {
    platform::TapEvent tap;
    GdkEvent* current = event ? nullptr : gtk_get_current_event();
    double x = 0, y = 0;
    GdkModifierType state{};
    if (event) {
        x = event->x_root, y = event->y_root, state = GdkModifierType(event->state);
        tap.clickCount = event->type == GDK_3BUTTON_PRESS ? 3 : event->type == GDK_2BUTTON_PRESS ? 2 : 1;
    } else if (current) {
        gdk_event_get_root_coords(current, &x, &y);
        gdk_event_get_state(current, &state);
    }
    if (current) gdk_event_free(current);
    tap.event.location = {x, y};
    tap.event.flags = x11::modifierFlagsForXState(unsigned(state));
    // A release or a click ends a press, which left its click count on the widget.
    if (!event) tap.clickCount = std::max(1, GPOINTER_TO_INT(g_object_get_qdata(G_OBJECT(widget), clickCountQuark())));
    tap.view.nodeId = node.id;
    if (GtkWidget* top = gtk_widget_get_toplevel(widget); top && gtk_widget_get_realized(top))
        if (GdkWindow* window = gtk_widget_get_window(top); window && GDK_IS_X11_WINDOW(window))
            tap.view.windowNumber = std::int64_t(gdk_x11_window_get_xid(window));
    return tap;
}

void ViewReconciler::connectSignals(Entry& e, const ViewNode& n) {
    SignalTarget* data = e.target;
    // Every press remembers its click count on the widget, for the release or click that ends it.
    const auto connectPointer = [&](GtkWidget* w) {
        gtk_widget_add_events(w, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        connect(w, "enter-notify-event", G_CALLBACK(+[](GtkWidget*, GdkEventCrossing* event, gpointer d) -> gboolean {
                    if (event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
                    if (const ViewNode* node = liveNode(d); node && node->on.hover) platform::callHandler(node->on.hover, true);
                    return FALSE;
                }),
                data);
        connect(w, "leave-notify-event", G_CALLBACK(+[](GtkWidget*, GdkEventCrossing* event, gpointer d) -> gboolean {
                    if (event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
                    if (const ViewNode* node = liveNode(d); node && node->on.hover) platform::callHandler(node->on.hover, false);
                    return FALSE;
                }),
                data);
        connect(w, "button-press-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, gpointer d) -> gboolean {
                    const int clicks = event->type == GDK_3BUTTON_PRESS ? 3 : event->type == GDK_2BUTTON_PRESS ? 2 : 1;
                    g_object_set_qdata(G_OBJECT(widget), clickCountQuark(), GINT_TO_POINTER(clicks));
                    const ViewNode* node = liveNode(d);
                    if (!node || event->type != GDK_BUTTON_PRESS) return FALSE;
                    if (event->button == 3 && node->on.secondaryTap) {
                        platform::callHandler(node->on.secondaryTap, tapEvent(widget, event, *node));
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
        connect(e.widget, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer d) {
                    if (settingWidgets(d)) return;
                    if (const ViewNode* node = liveNode(d); node && node->on.tap)
                        platform::callHandler(node->on.tap, tapEvent(GTK_WIDGET(button), nullptr, *node));
                }),
                data);
        connectPointer(e.widget);
        break;
    case ViewKind::toggle:
        if (GTK_IS_SWITCH(e.widget)) {
            connect(e.widget, "notify::active", G_CALLBACK(+[](GObject* w, GParamSpec*, gpointer d) {
                        if (settingWidgets(d)) return;
                        if (const ViewNode* node = liveNode(d); node && node->on.toggle)
                            platform::callHandler(node->on.toggle, bool(gtk_switch_get_active(GTK_SWITCH(w))));
                    }),
                    data);
        } else {
            connect(e.widget, "toggled", G_CALLBACK(+[](GtkToggleButton* w, gpointer d) {
                        if (settingWidgets(d)) return;
                        if (const ViewNode* node = liveNode(d); node && node->on.toggle)
                            platform::callHandler(node->on.toggle, bool(gtk_toggle_button_get_active(w)));
                    }),
                    data);
        }
        break;
    case ViewKind::textField:
        connect(e.widget, "changed", G_CALLBACK(+[](GtkEditable* w, gpointer d) {
                    if (settingWidgets(d)) return;
                    if (const ViewNode* node = liveNode(d); node && node->on.change)
                        platform::callHandler(node->on.change, std::string(gtk_entry_get_text(GTK_ENTRY(w))));
                }),
                data);
        connect(e.widget, "activate", G_CALLBACK(+[](GtkEntry*, gpointer d) {
                    if (const ViewNode* node = liveNode(d); node && node->on.submit) platform::callHandler(node->on.submit);
                }),
                data);
        connect(e.widget, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer d) -> gboolean {
                    if (event->keyval != GDK_KEY_Escape) return FALSE;
                    const ViewNode* node = liveNode(d);
                    if (!node || !node->on.cancel) return FALSE;
                    // A field that answers Escape keeps it from the window.
                    platform::callHandler(node->on.cancel);
                    return TRUE;
                }),
                data);
        connect(e.widget, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
                    if (settingWidgets(d)) return FALSE;
                    if (const ViewNode* node = liveNode(d); node && node->on.endEditing) platform::callHandler(node->on.endEditing);
                    return FALSE;
                }),
                data);
        break;
    case ViewKind::windowDragArea:
        // Its input window goes under the layers above it as it shows, so they keep what they take: the drag area
        // gets only the presses nothing above it took.
        g_signal_connect_after(e.widget, "map", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                                   GdkWindow* parent = gtk_widget_get_parent_window(w);
                                   if (!parent) return;
                                   GList* children = gdk_window_peek_children(parent);
                                   for (GList* l = children; l; l = l->next) {
                                       gpointer owner = nullptr;
                                       gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
                                       if (owner == w) gdk_window_lower(GDK_WINDOW(l->data));
                                   }
                               }),
                               nullptr);
        connectPointer(e.widget);
        break;
    case ViewKind::tooltip:
        connectPointer(e.widget);
        break;
    case ViewKind::list:
        if (!e.rowsByPlace) break;
        // A scroll or a new size shows other rows.
        connect(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(e.widget)), "value-changed", G_CALLBACK(+[](GtkAdjustment*, gpointer d) {
                    auto* t = static_cast<SignalTarget*>(d);
                    if (t->self && t->entry) scheduleRowsInView(*t->entry);
                }),
                data);
        connect(e.widget, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer d) {
                    // Rows are made and placed after the layout pass, not inside it; a look that changes nothing ends there.
                    auto* t = static_cast<SignalTarget*>(d);
                    if (t->self && t->entry) scheduleRowsInView(*t->entry);
                }),
                data);
        break;
    case ViewKind::zstack:
        // A tap-through layer has no window: presses over it reach the layers under it, and the ones none of them
        // took come up here, to the topmost such layer under the pointer that answers them.
        gtk_widget_add_events(e.widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        connect(e.widget, "button-press-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, gpointer d) -> gboolean {
                    auto* t = static_cast<SignalTarget*>(d);
                    if (!t->self || !t->entry || event->type != GDK_BUTTON_PRESS) return FALSE;
                    const int clicks = event->type == GDK_3BUTTON_PRESS ? 3 : event->type == GDK_2BUTTON_PRESS ? 2 : 1;
                    g_object_set_qdata(G_OBJECT(widget), clickCountQuark(), GINT_TO_POINTER(clicks));
                    return event->button == 3 && t->self->tapThroughLayers(*t->entry, event, true);
                }),
                data);
        connect(e.widget, "button-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer d) -> gboolean {
                    auto* t = static_cast<SignalTarget*>(d);
                    if (!t->self || !t->entry || event->button != 1) return FALSE;
                    return t->self->tapThroughLayers(*t->entry, event, false);
                }),
                data);
        break;
    default:
        break;
    }
    if (e.wrapper) {
        connectPointer(e.wrapper);
        connect(e.wrapper, "button-release-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, gpointer d) -> gboolean {
                    const ViewNode* node = liveNode(d);
                    if (!node || event->button != 1 || !node->on.tap) return FALSE;
                    platform::callHandler(node->on.tap, tapEvent(widget, nullptr, *node));
                    return TRUE;
                }),
                data);
    }
    if (n.on.appear || n.on.disappear) {
        connect(outerOf(e), "map", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                    if (const ViewNode* node = liveNode(d); node && node->on.appear) platform::callHandler(node->on.appear);
                }),
                data);
        connect(outerOf(e), "unmap", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                    if (const ViewNode* node = liveNode(d); node && node->on.disappear) platform::callHandler(node->on.disappear);
                }),
                data);
    }
}

bool ViewReconciler::tapThroughLayers(Entry& stack, const GdkEventButton* event, bool secondary) {
    for (auto it = stack.children.rbegin(); it != stack.children.rend(); ++it) {
        Entry& layer = **it;
        const ViewNode* node = layer.target->node;
        if (layer.kind != ViewKind::tapThrough || !node || !gtk_widget_get_mapped(layer.widget)) continue;
        const platform::TapHandler& handler = secondary ? node->on.secondaryTap : node->on.tap;
        if (!handler) continue;
        GtkWidget* top = gtk_widget_get_toplevel(layer.widget);
        int ox = 0, oy = 0, x = 0, y = 0;
        if (!gtk_widget_get_realized(top) || !gtk_widget_translate_coordinates(layer.widget, top, 0, 0, &x, &y)) continue;
        gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
        const double left = ox + x, upper = oy + y;
        if (event->x_root < left || event->y_root < upper || event->x_root >= left + gtk_widget_get_allocated_width(layer.widget) ||
            event->y_root >= upper + gtk_widget_get_allocated_height(layer.widget))
            continue;
        platform::TapEvent tap = tapEvent(layer.widget, secondary ? event : nullptr, *node);
        if (!secondary) {
            tap.event.location = {event->x_root, event->y_root};
            tap.event.flags = x11::modifierFlagsForXState(event->state);
            tap.clickCount = std::max(1, GPOINTER_TO_INT(g_object_get_qdata(G_OBJECT(stack.widget), clickCountQuark())));
        }
        platform::callHandler(handler, tap);
        return true;
    }
    return false;
}

} // namespace quillory::gtk
