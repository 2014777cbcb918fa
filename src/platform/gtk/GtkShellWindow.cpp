#include "platform/gtk/GtkShellWindow.h"

#include "platform/EventTapHost.h"
#include "platform/gtk/GtkWindows.h"
#include "platform/gtk/NamedColors.h"
#include "platform/gtk/WidgetText.h"

#include <gdk/gdkx.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shapeconst.h>

#include <algorithm>
#include <cmath>

namespace quillory::gtk {

namespace style = platform::style;

namespace {

constexpr gint64 animationMicros = 200'000;
constexpr int headerHeight = 28;

int nextCssId() {
    static int id = 0;
    return ++id;
}

} // namespace

GtkShellWindow::GtkShellWindow(GtkWindows& owner, platform::WindowSpec spec) : owner_(owner), spec_(std::move(spec)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    const std::string name = "quillory-window-" + std::to_string(nextCssId());
    gtk_widget_set_name(window_, name.c_str());
    // Translucent windows need an alpha channel from the start: a visual cannot change once the window exists.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) gtk_widget_set_visual(window_, rgba);
    // Positions are the client area's own, not the window manager's frame's.
    gtk_window_set_gravity(GTK_WINDOW(window_), GDK_GRAVITY_STATIC);
    gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);

    overlay_ = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(window_), overlay_);
    // The title strip has no window of its own: content under it (a name field in a full-size content view) keeps
    // its presses, and a press nothing takes reaches the window, which moves from the strip.
    header_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(header_), "quillory-header");
    gtk_widget_set_size_request(header_, -1, headerHeight);
    gtk_widget_set_valign(header_, GTK_ALIGN_START);
    gtk_widget_set_hexpand(header_, TRUE);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    closeButton_ = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_MENU);
    gtk_button_set_relief(GTK_BUTTON(closeButton_), GTK_RELIEF_NONE);
    gtk_widget_set_tooltip_text(closeButton_, "Close");
    titleLabel_ = gtk_label_new("");
    gtk_widget_set_hexpand(titleLabel_, TRUE);
    gtk_box_pack_start(GTK_BOX(row), closeButton_, FALSE, FALSE, 4);
    gtk_box_pack_start(GTK_BOX(row), titleLabel_, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(header_), row);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), header_);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay_), header_, TRUE);
    gtk_widget_show_all(overlay_);

    group_ = gtk_window_group_new();
    gtk_window_group_add_window(group_, GTK_WINDOW(window_));
    css_ = gtk_css_provider_new();
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(css_),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    g_signal_connect_swapped(closeButton_, "clicked", G_CALLBACK((+[](GtkShellWindow* self) { self->close(); })), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK((+[](GtkWidget*, GdkEvent*, GtkShellWindow* self) -> gboolean {
        self->close();
        return TRUE; // closing hides; the owner keeps the window
    })), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK((+[](GtkWidget*, GdkEventConfigure* e, GtkShellWindow* self) -> gboolean {
        // Toplevels' configure events carry root coordinates. Mid-animation the frame already is the target.
        if (!self->animation_) {
            const Rect root{{double(e->x), double(e->y)}, {double(e->width), double(e->height)}};
            const Rect reported = self->owner_.screens_.flipRect(self->owner_.connection_.toGlobal(root));
            auto near = [](double a, double b) { return std::abs(a - b) <= 1; };
            const bool asAsked = near(reported.minX(), self->frame_.minX()) && near(reported.minY(), self->frame_.minY()) &&
                                 near(reported.size.width, self->frame_.size.width) &&
                                 near(reported.size.height, self->frame_.size.height);
            self->lastReported_ = reported;
            if (asAsked || g_get_monotonic_time() >= self->requestPendingUntil_) {
                self->requestPendingUntil_ = 0;
                self->frame_ = reported;
            }
        }
        return FALSE;
    })), this);
    g_signal_connect(window_, "notify::is-active", G_CALLBACK((+[](GObject*, GParamSpec*, GtkShellWindow* self) {
        const bool active = gtk_window_is_active(GTK_WINDOW(self->window_));
        if (std::exchange(self->wasActive_, active) && !active) self->didResignKey_.send();
    })), this);

    // A shape given before the window is mapped does not hold: it is given again once the window is on screen.
    g_signal_connect_swapped(window_, "size-allocate", G_CALLBACK((+[](GtkShellWindow* self) { self->scheduleReshape(); })), this);
    g_signal_connect_swapped(window_, "map-event", G_CALLBACK((+[](GtkShellWindow* self) -> gboolean {
                                 self->scheduleReshape();
                                 return FALSE;
                             })), this);
    g_signal_connect_swapped(gtk_widget_get_screen(window_), "composited-changed",
                             G_CALLBACK((+[](GtkShellWindow* self) { self->scheduleReshape(); })), this);

    frame_ = withinScreen(spec_.contentRect);
    gtk_widget_realize(window_);
    number_ = static_cast<std::int64_t>(gdk_x11_window_get_xid(gtk_widget_get_window(window_)));
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), owner_.skipTaskbar_);
    setTitle(spec_.title);
    setLevel(spec_.level);
    setCollectionBehavior(spec_.behavior);
    applyStyle();
    applyBackground();
    gtk_window_set_default_size(GTK_WINDOW(window_), int(frame_.size.width), int(frame_.size.height));
    moveTo(frame_);
}

GtkShellWindow::~GtkShellWindow() {
    *alive_ = false;
    std::erase(owner_.shownOrder_, this);
    if (animation_) gtk_widget_remove_tick_callback(window_, animation_->tick);
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(window_), this);
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(window_)) g_signal_handlers_disconnect_by_data(clock, this);
    g_signal_handlers_disconnect_by_data(closeButton_, this);
    gtk_style_context_remove_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(css_));
    g_object_unref(css_);
    gtk_widget_destroy(window_);
    g_object_unref(window_);
    g_object_unref(group_);
}

Rect GtkShellWindow::frame() const {
    // The window manager put the window elsewhere than asked, and said so while the request was still pending.
    if (requestPendingUntil_ && g_get_monotonic_time() >= requestPendingUntil_ && lastReported_) return *lastReported_;
    return frame_;
}

void GtkShellWindow::moveTo(const Rect& frame) {
    requestPendingUntil_ = g_get_monotonic_time() + 500 * G_TIME_SPAN_MILLISECOND;
    const Rect global = owner_.screens_.flipRect(frame);
    const Point root = owner_.connection_.toRoot(global.origin);
    gtk_window_move(GTK_WINDOW(window_), int(std::lround(root.x)), int(std::lround(root.y)));
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, int(std::lround(frame.size.width))), std::max(1, int(std::lround(frame.size.height))));
}

void GtkShellWindow::setFrame(Rect frame, bool animate) {
    frame.size.width = std::max(frame.size.width, minSize_.width);
    frame.size.height = std::max(frame.size.height, minSize_.height);
    frame = withinScreen(frame);
    const Rect from = frame_;
    frame_ = frame;
    applySizeHints();
    if (animation_) {
        gtk_widget_remove_tick_callback(window_, animation_->tick);
        animation_.reset();
    }
    // Only a shown window has a frame clock; a hidden one moves at once.
    if (!animate || !gtk_widget_get_mapped(window_)) {
        moveTo(frame);
        return;
    }
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window_);
    animation_ = Animation{from, frame, clock ? gdk_frame_clock_get_frame_time(clock) : g_get_monotonic_time(), 0};
    animation_->tick = gtk_widget_add_tick_callback(window_, onTick, this, nullptr);
}

gboolean GtkShellWindow::onTick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
    auto* self = static_cast<GtkShellWindow*>(data);
    if (!self->animation_) return G_SOURCE_REMOVE;
    auto& a = *self->animation_;
    const double t = std::clamp(double(gdk_frame_clock_get_frame_time(clock) - a.start) / animationMicros, 0.0, 1.0);
    if (t >= 1.0) {
        const Rect to = a.to;
        self->animation_.reset();
        self->moveTo(to); // the last step lands exactly
        return G_SOURCE_REMOVE;
    }
    const double eased = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    auto mix = [eased](double from, double to) { return from + (to - from) * eased; };
    self->moveTo({{mix(a.from.minX(), a.to.minX()), mix(a.from.minY(), a.to.minY())},
                  {mix(a.from.size.width, a.to.size.width), mix(a.from.size.height, a.to.size.height)}});
    return G_SOURCE_CONTINUE;
}

Size GtkShellWindow::workAreaSize(const Rect& frame) const {
    const auto screens = owner_.screens_.screens();
    if (screens.empty()) return {};
    // The screen holding the frame's middle, else the first.
    const platform::ScreenInfo* screen = &screens.front();
    for (const auto& s : screens)
        if (s.frame.contains({frame.midX(), frame.midY()})) screen = &s;
    return screen->visibleFrame.size;
}

Rect GtkShellWindow::withinScreen(Rect frame) const {
    // No window is larger than its screen's work area, whatever its content or a stored frame asks.
    const Size area = workAreaSize(frame);
    if (area.width > 0) frame.size.width = std::min(frame.size.width, area.width);
    if (area.height > 0) frame.size.height = std::min(frame.size.height, area.height);
    return frame;
}

void GtkShellWindow::setContentMinSize(Size size) {
    minSize_ = size;
    applySizeHints();
}

void GtkShellWindow::applySizeHints() {
    GdkGeometry geometry{};
    geometry.min_width = int(minSize_.width);
    geometry.min_height = int(minSize_.height);
    auto mask = GDK_HINT_MIN_SIZE;
    if (const Size area = workAreaSize(frame_); area.width > 0 && area.height > 0) {
        geometry.min_width = std::min(geometry.min_width, int(area.width));
        geometry.min_height = std::min(geometry.min_height, int(area.height));
        geometry.max_width = int(area.width);
        geometry.max_height = int(area.height);
        mask = GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE);
    }
    if (!(spec_.style & style::resizable)) {
        // A window the user cannot resize keeps the size the program gives it.
        geometry.min_width = geometry.max_width = std::max(1, int(std::lround(frame_.size.width)));
        geometry.min_height = geometry.max_height = std::max(1, int(std::lround(frame_.size.height)));
        mask = GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE);
    }
    // The toolkit sizes a window to its content's height at the content's narrowest, which wrapping text makes
    // tall; a window of a fixed size measures its content at its own width.
    gtk_widget_set_size_request(overlay_, spec_.style & style::resizable ? -1 : geometry.min_width, -1);
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, mask);
}

void GtkShellWindow::center() {
    const auto screens = owner_.screens_.screens();
    if (screens.empty()) return;
    setFrame(platform::centeredFrame(screens.front().visibleFrame, frame_.size));
}

void GtkShellWindow::setLevel(int level) {
    spec_.level = level;
    gtk_window_set_keep_above(GTK_WINDOW(window_), level > platform::level::normal);
}

void GtkShellWindow::setStyle(platform::StyleMask mask) {
    spec_.style = mask;
    applyStyle();
}

void GtkShellWindow::applyStyle() {
    const bool titled = spec_.style & style::titled, fullSize = spec_.style & style::fullSizeContentView;
    // A full-size content view draws under the title bar: the window manager's bar gives way to our header.
    gtk_window_set_decorated(GTK_WINDOW(window_), titled && !fullSize);
    gtk_widget_set_visible(header_, titled && fullSize);
    gtk_widget_set_visible(closeButton_, (spec_.style & style::closable) != 0);
    gtk_window_set_deletable(GTK_WINDOW(window_), (spec_.style & style::closable) != 0);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), canBecomeKey_.value_or((spec_.style & (style::titled | style::resizable)) != 0));
    applySizeHints();
}

void GtkShellWindow::setCollectionBehavior(platform::CollectionBehavior behavior) {
    spec_.behavior = behavior;
    if (behavior & platform::collection::canJoinAllSpaces)
        gtk_window_stick(GTK_WINDOW(window_));
    else
        gtk_window_unstick(GTK_WINDOW(window_));
}

void GtkShellWindow::setOpaque(bool opaque) {
    spec_.opaque = opaque;
    applyBackground();
}

void GtkShellWindow::setBackground(platform::ColorName color) {
    spec_.background = std::move(color);
    applyBackground();
}

void GtkShellWindow::setTitlebarTransparent(bool transparent) {
    spec_.titlebarTransparent = transparent;
    applyBackground();
}

void GtkShellWindow::applyBackground() {
    GtkStyleContext* context = gtk_widget_get_style_context(window_);
    if (!backgroundClass_.empty()) gtk_style_context_remove_class(context, backgroundClass_.c_str());
    backgroundClass_.clear();
    const bool clear = spec_.background == "clear" || (!spec_.opaque && spec_.background.empty());
    // A named colour comes from the program's colour sheet, which follows the desktop's light or dark scheme.
    if (!clear && !spec_.background.empty()) {
        backgroundClass_ = NamedColors::backgroundClass(spec_.background);
        gtk_style_context_add_class(context, backgroundClass_.c_str());
    }
    const std::string self = std::string("#") + gtk_widget_get_name(window_);
    std::string css;
    if (clear) css += self + " { background-color: transparent; background-image: none; }\n";
    css += self + " .quillory-header { background-color: " +
           std::string(spec_.titlebarTransparent ? "transparent" : "@theme_bg_color") + "; }\n";
    gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
    gtk_widget_set_app_paintable(window_, !spec_.opaque);
    scheduleReshape();
}

bool GtkShellWindow::needsShape() const {
    return !spec_.opaque && !gdk_screen_is_composited(gtk_widget_get_screen(window_));
}

void GtkShellWindow::scheduleReshape() {
    if (reshapeScheduled_ || (!needsShape() && !shaped_)) return;
    // After the next frame's layout and paint, when the window is drawn as it now is.
    GdkFrameClock* clock = gtk_widget_get_mapped(window_) ? gtk_widget_get_frame_clock(window_) : nullptr;
    if (!clock) return; // the window's map asks again
    reshapeScheduled_ = true;
    g_signal_connect_swapped(clock, "after-paint", G_CALLBACK((+[](GtkShellWindow* self, GdkFrameClock* painted) {
                                 g_signal_handlers_disconnect_by_data(painted, self);
                                 self->reshapeScheduled_ = false;
                                 self->reshape();
                             })), this);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

void GtkShellWindow::reshape() {
    Display* display = gdk_x11_display_get_xdisplay(gtk_widget_get_display(window_));
    const auto xid = ::Window(number_);
    if (!needsShape()) {
        if (std::exchange(shaped_, false)) XFixesSetWindowShapeRegion(display, xid, ShapeBounding, 0, 0, None);
        return;
    }
    const int width = gtk_widget_get_allocated_width(window_), height = gtk_widget_get_allocated_height(window_);
    if (!gtk_widget_get_mapped(window_) || width <= 1 || height <= 1) return;
    // What the window draws, with its alpha: the shape is every pixel more than half opaque. It goes to the X
    // window itself; the toolkit's own shapes of toplevels keep to its idea of their clip.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(window_, cr);
    cairo_destroy(cr);
    cairo_region_t* drawn = gdk_cairo_region_create_from_surface(surface);
    const int scale = gtk_widget_get_scale_factor(window_);
    std::vector<XRectangle> rectangles(std::size_t(cairo_region_num_rectangles(drawn)));
    for (int i = 0; i < int(rectangles.size()); ++i) {
        cairo_rectangle_int_t r{};
        cairo_region_get_rectangle(drawn, i, &r);
        rectangles[std::size_t(i)] = {short(r.x * scale), short(r.y * scale), static_cast<unsigned short>(r.width * scale),
                                      static_cast<unsigned short>(r.height * scale)};
    }
    cairo_region_destroy(drawn);
    cairo_surface_destroy(surface);
    XserverRegion region = XFixesCreateRegion(display, rectangles.data(), int(rectangles.size()));
    XFixesSetWindowShapeRegion(display, xid, ShapeBounding, 0, 0, region);
    XFixesDestroyRegion(display, region);
    shaped_ = true;
}

void GtkShellWindow::setTitle(std::string title) {
    spec_.title = std::move(title);
    const std::string shown = widgetText(spec_.title);
    gtk_window_set_title(GTK_WINDOW(window_), shown.c_str());
    gtk_label_set_text(GTK_LABEL(titleLabel_), spec_.titleVisible ? shown.c_str() : "");
}

void GtkShellWindow::setTitleVisible(bool visible) {
    spec_.titleVisible = visible;
    setTitle(spec_.title);
}

void GtkShellWindow::setCanBecomeKey(bool canBecomeKey) {
    canBecomeKey_ = canBecomeKey;
    applyStyle();
}

void GtkShellWindow::setContent(std::shared_ptr<platform::ViewHost> content) {
    if (mounted_.root) gtk_container_remove(GTK_CONTAINER(overlay_), mounted_.root);
    mounted_ = {};
    content_ = std::move(content);
    if (!content_ || !owner_.mount_) return;
    mounted_ = owner_.mount_(content_);
    if (!mounted_.root) return;
    gtk_container_add(GTK_CONTAINER(overlay_), mounted_.root);
    gtk_widget_show_all(mounted_.root);
}

void GtkShellWindow::show(bool focus) {
    std::erase(owner_.shownOrder_, this);
    owner_.shownOrder_.insert(owner_.shownOrder_.begin(), this);
    const bool mayFocus = gtk_window_get_accept_focus(GTK_WINDOW(window_));
    // An activation asked for while nothing was shown goes to the first window shown after it.
    const bool takeFocus = mayFocus && (focus || std::exchange(owner_.activationPending_, false));
    if (!gtk_widget_get_visible(window_)) {
        gtk_window_set_focus_on_map(GTK_WINDOW(window_), takeFocus);
        gtk_widget_show(window_);
    }
    if (takeFocus)
        gtk_window_present_with_time(GTK_WINDOW(window_), owner_.userTime());
    else if (GdkWindow* gdk = gtk_widget_get_window(window_))
        gdk_window_raise(gdk);
}

void GtkShellWindow::makeKeyAndOrderFront() { show(true); }

void GtkShellWindow::orderFrontRegardless() { show(false); }

void GtkShellWindow::orderBack() {
    if (!gtk_widget_get_visible(window_)) return;
    std::erase(owner_.shownOrder_, this);
    owner_.shownOrder_.push_back(this);
    if (GdkWindow* gdk = gtk_widget_get_window(window_)) gdk_window_lower(gdk);
}

void GtkShellWindow::close() {
    if (!gtk_widget_get_visible(window_)) return;
    auto alive = alive_;
    willClose_.send();
    if (!*alive) return;
    std::erase(owner_.shownOrder_, this);
    gtk_widget_hide(window_);
}

bool GtkShellWindow::isVisible() const { return gtk_widget_get_visible(window_); }

bool GtkShellWindow::isKey() const { return gtk_window_is_active(GTK_WINDOW(window_)); }

platform::Responder GtkShellWindow::firstResponder() const {
    if (!mounted_.nodeForWidget) return std::nullopt;
    for (GtkWidget* w = gtk_window_get_focus(GTK_WINDOW(window_)); w && w != window_; w = gtk_widget_get_parent(w))
        if (auto node = mounted_.nodeForWidget(w)) return node;
    return std::nullopt;
}

void GtkShellWindow::makeFirstResponder(platform::Responder responder) {
    if (!responder) {
        gtk_window_set_focus(GTK_WINDOW(window_), nullptr);
        return;
    }
    if (GtkWidget* w = widgetForNode(*responder)) gtk_widget_grab_focus(w);
}

GtkWidget* GtkShellWindow::widgetForNode(std::string_view nodeId) const {
    if (nodeId.empty()) return mounted_.root;
    return mounted_.widgetForNode ? mounted_.widgetForNode(nodeId) : nullptr;
}

std::optional<Rect> GtkShellWindow::frameOfNode(std::string_view nodeId) const {
    GtkWidget* w = widgetForNode(nodeId);
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (!w || !gdk || !gtk_widget_get_mapped(w)) return std::nullopt;
    int x = 0, y = 0, originX = 0, originY = 0;
    if (!gtk_widget_translate_coordinates(w, window_, 0, 0, &x, &y)) return std::nullopt;
    gdk_window_get_origin(gdk, &originX, &originY);
    const Point global = owner_.connection_.toGlobal(Point{double(originX + x), double(originY + y)});
    return Rect{global, {double(gtk_widget_get_allocated_width(w)), double(gtk_widget_get_allocated_height(w))}};
}

Subscription GtkShellWindow::addEventFilter(std::function<bool(const platform::LocalEvent&)> f) {
    const auto id = nextFilter_++;
    filters_.emplace_back(id, std::move(f));
    return Subscription([this, id, alive = alive_] {
        if (*alive) std::erase_if(filters_, [id](const auto& entry) { return entry.first == id; });
    });
}

Subscription GtkShellWindow::onEventDispatched(std::function<void(const platform::LocalEvent&)> fn) {
    return dispatched_.subscribe(std::move(fn));
}

Subscription GtkShellWindow::onBackgroundMouseDown(std::function<void(const platform::LocalEvent&)> fn) {
    return backgroundMouseDown_.subscribe(std::move(fn));
}

void GtkShellWindow::pressedBackground(const GdkEventButton& press, const platform::LocalEvent& event) {
    auto alive = alive_;
    backgroundMouseDown_.send(event);
    const bool onTitleStrip = gtk_widget_get_visible(header_) && press.y < headerHeight;
    if (*alive && (spec_.movableByBackground || onTitleStrip) && press.button == 1)
        gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, int(press.x_root), int(press.y_root), press.time);
}

bool GtkShellWindow::filter(const platform::LocalEvent& event) {
    auto alive = alive_;
    for (auto& [id, f] : std::vector(filters_))
        if (!f(event) || !*alive) return false;
    return true;
}

} // namespace quillory::gtk
