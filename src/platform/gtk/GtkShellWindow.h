#pragma once

#include "core/Subject.h"
#include "platform/Windows.h"
#include "platform/gtk/NativeWindow.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Screens.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::gtk {

class GtkWindows;

// What the view reconciler gives back for a content host it mounted. The window adds `root` to itself (taking a
// reference) and removes it when the content changes or the window goes. The two look-ups are optional: without
// them no node has a widget, and the first responder is always the window itself.
struct MountedContent {
    GtkWidget* root = nullptr;
    // The widget rendered for the node of that id; null when none is.
    std::function<GtkWidget*(std::string_view nodeId)> widgetForNode;
    // The node a widget renders; none for a widget of no node (the window asks each ancestor of the focused widget).
    std::function<std::optional<std::string>(GtkWidget*)> nodeForWidget;
};
// Wiring the reconciler in, for example:
//   GtkWindows windows(connection, screens, [&](std::shared_ptr<platform::ViewHost> host) {
//       auto mounted = reconciler.mount(std::move(host));
//       return MountedContent{mounted->root(), [mounted](std::string_view id) { return mounted->widget(id); },
//                             [mounted](GtkWidget* w) { return mounted->nodeOf(w); }};
//   });
using MountContent = std::function<MountedContent(std::shared_ptr<platform::ViewHost>)>;

// One of the program's windows as a GTK toplevel, on X11.
//
// Frames are the toplevel's own area (window-manager decorations lie outside it), bottom-left, converted to and from
// the root window through the screens' one flip and the connection's global origin. Levels above normal keep the
// window above others; "join all spaces" makes it sticky. A full-size content view has no window-manager title bar:
// with a title it gets a header of its own over the content (a drag area with the title and a close button); a
// transparent title bar draws no header background. Movable by background drags the window from any press on its
// own surface rather than a widget's (labels and boxes are background; entries, buttons and the header are not).
// A named background colour is the program's colour sheet's (NamedColors), so it follows the light or dark scheme;
// not opaque with a clear background shows the desktop through (where a compositor runs). The window numbers are the
// X window ids, as the window list gives them.
class GtkShellWindow final : public platform::Window, public NativeWindow {
public:
    ~GtkShellWindow() override;
    GtkShellWindow(const GtkShellWindow&) = delete;
    GtkShellWindow& operator=(const GtkShellWindow&) = delete;

    std::int64_t windowNumber() const override { return number_; }
    Rect frame() const override;
    void setFrame(Rect frame, bool animate = false) override;
    void setContentMinSize(Size size) override;
    void center() override;
    void setLevel(int level) override;
    void setStyle(platform::StyleMask style) override;
    void setCollectionBehavior(platform::CollectionBehavior behavior) override;
    void setMovableByBackground(bool movable) override { spec_.movableByBackground = movable; }
    void setOpaque(bool opaque) override;
    void setBackground(platform::ColorName color) override;
    void setTitle(std::string title) override;
    void setTitlebarTransparent(bool transparent) override;
    void setTitleVisible(bool visible) override;
    void setCanBecomeKey(bool canBecomeKey) override;
    void setContent(std::shared_ptr<platform::ViewHost> content) override;
    std::shared_ptr<platform::ViewHost> content() const override { return content_; }
    void makeKeyAndOrderFront() override;
    void orderFrontRegardless() override;
    void orderBack() override;
    void close() override;
    bool isVisible() const override;
    bool isKey() const override;
    platform::Responder firstResponder() const override;
    void makeFirstResponder(platform::Responder responder) override;
    std::optional<Rect> frameOfNode(std::string_view nodeId) const override;
    Subscription onWillClose(std::function<void()> fn) override { return willClose_.subscribe(std::move(fn)); }
    Subscription onDidResignKey(std::function<void()> fn) override { return didResignKey_.subscribe(std::move(fn)); }
    Subscription addEventFilter(std::function<bool(const platform::LocalEvent&)> filter) override;
    Subscription onEventDispatched(std::function<void(const platform::LocalEvent&)> fn) override;
    Subscription onBackgroundMouseDown(std::function<void(const platform::LocalEvent&)> fn) override;

    ::GtkWindow* gtkWindow() const override { return GTK_WINDOW(window_); }
    GtkWidget* widgetForNode(std::string_view nodeId) const override;
    // The window's own group: a sheet put in it is modal to this window alone (`attachAsSheet`, Sheets.h).
    GtkWindowGroup* windowGroup() const { return group_; }
    // Whether the window asks the task bar to leave it out.
    bool skipsTaskbar() const { return gtk_window_get_skip_taskbar_hint(GTK_WINDOW(window_)); }

private:
    friend class GtkWindows;
    GtkShellWindow(GtkWindows& owner, platform::WindowSpec spec);
    void applyStyle();
    void applyBackground();
    void applySizeHints();
    Size workAreaSize(const Rect& frame) const;
    Rect withinScreen(Rect frame) const;
    void moveTo(const Rect& frame);
    void show(bool focus);
    // A press no widget took: the background observers, then a drag when the window moves by its background.
    void pressedBackground(const GdkEventButton& press, const platform::LocalEvent& event);
    // Runs the window's filters; false when one kept the event from it.
    bool filter(const platform::LocalEvent& event);
    static gboolean onTick(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
    // Without a compositor a translucent window's clear parts would be drawn black: the window takes the shape of
    // what it draws instead, on the next idle turn after its size changes.
    bool needsShape() const;
    void scheduleReshape();
    void reshape();

    GtkWindows& owner_;
    platform::WindowSpec spec_;
    std::optional<bool> canBecomeKey_;
    Size minSize_;
    GtkWidget* window_ = nullptr;
    GtkWidget* overlay_ = nullptr;
    GtkWidget* header_ = nullptr;
    GtkWidget* titleLabel_ = nullptr;
    GtkWidget* closeButton_ = nullptr;
    GtkWindowGroup* group_ = nullptr;
    GtkCssProvider* css_ = nullptr;
    std::string backgroundClass_;
    std::int64_t number_ = 0;
    Rect frame_; // bottom-left: where the window was last put
    std::shared_ptr<platform::ViewHost> content_;
    MountedContent mounted_;
    bool wasActive_ = false;
    bool reshapeScheduled_ = false;
    bool shaped_ = false;
    struct Animation {
        Rect from, to;
        gint64 start = 0;
        guint tick = 0;
    };
    std::optional<Animation> animation_;
    // Until the window system reports the frame last asked for (or a short while has passed), reports of where it
    // was before are stale: frame() answers what was asked at once, as the interface promises.
    gint64 requestPendingUntil_ = 0;
    std::optional<Rect> lastReported_;
    Subject<void> willClose_, didResignKey_;
    std::uint64_t nextFilter_ = 1;
    std::vector<std::pair<std::uint64_t, std::function<bool(const platform::LocalEvent&)>>> filters_;
    Subject<platform::LocalEvent> dispatched_, backgroundMouseDown_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillory::gtk
