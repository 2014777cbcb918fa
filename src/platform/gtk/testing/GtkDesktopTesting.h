#pragma once

// Before the X headers, as in the other desktop tests.
#include "platform/x11/testing/DesktopTesting.h"
#include "platform/atspi/AtspiTree.h"
#include "platform/gtk/NativeWindow.h"
#include "platform/Window.h"

#include <gtk/gtk.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <string_view>
#include <utility>

namespace quillory::gtk::testing {

using x11::testing::pumpFor;
using x11::testing::pumpUntil;

// Where a point of `widget`, in the widget's own coordinates, is on the screen.
inline Point screenPoint(GtkWidget* widget, double x, double y) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int wx = 0, wy = 0, ox = 0, oy = 0;
    gtk_widget_translate_coordinates(widget, top, int(x), int(y), &wx, &wy);
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    return {double(ox + wx), double(oy + wy)};
}
// A widget's frame on the screen, from its top-left corner.
inline GdkRectangle screenFrame(GtkWidget* widget) {
    const Point corner = screenPoint(widget, 0, 0);
    return {int(corner.x), int(corner.y), gtk_widget_get_allocated_width(widget),
            gtk_widget_get_allocated_height(widget)};
}
inline Point screenCentre(GtkWidget* widget) {
    return screenPoint(widget, gtk_widget_get_allocated_width(widget) / 2, gtk_widget_get_allocated_height(widget) / 2);
}

// The item of a menu with that title; null when it has none.
inline GtkWidget* menuItemTitled(GtkMenu* menu, std::string_view title) {
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l && !found; l = l->next)
        if (GTK_IS_MENU_ITEM(l->data) && !GTK_IS_SEPARATOR_MENU_ITEM(l->data)) {
            const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
            if (label && label == title) found = GTK_WIDGET(l->data);
        }
    g_list_free(children);
    return found;
}

// One of the program's windows as the services that attach to a window see it: a plain window with one button that
// counts its clicks, in the window's top-left corner.
class TestWindow final : public platform::Window, public NativeWindow {
public:
    TestWindow(const char* title, std::int64_t number, int x, int y) : number_(number) {
        window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_title(window_, title);
        gtk_window_set_default_size(window_, 560, 380);
        gtk_window_move(window_, x, y);
        button_ = gtk_button_new_with_label((std::string("Press in ") + title).c_str());
        gtk_widget_set_halign(button_, GTK_ALIGN_START);
        gtk_widget_set_valign(button_, GTK_ALIGN_START);
        gtk_widget_set_margin_start(button_, 12);
        gtk_widget_set_margin_top(button_, 12);
        g_signal_connect(button_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer n) { ++*static_cast<int*>(n); }), &clicks);
        gtk_container_add(GTK_CONTAINER(window_), button_);
        gtk_widget_show_all(GTK_WIDGET(window_));
    }
    ~TestWindow() override { gtk_widget_destroy(GTK_WIDGET(window_)); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    std::int64_t windowNumber() const override { return number_; }
    // The rest of a window's interface is the window service's; sheets and panels need none of it.
    Rect frame() const override { return {}; }
    void setFrame(Rect, bool) override {}
    void setContentMinSize(Size) override {}
    void center() override {}
    void setLevel(int) override {}
    void setStyle(platform::StyleMask) override {}
    void setCollectionBehavior(platform::CollectionBehavior) override {}
    void setMovableByBackground(bool) override {}
    void setOpaque(bool) override {}
    void setBackground(platform::ColorName) override {}
    void setTitle(std::string) override {}
    void setTitlebarTransparent(bool) override {}
    void setTitleVisible(bool) override {}
    void setCanBecomeKey(bool) override {}
    void setContent(std::shared_ptr<platform::ViewHost>) override {}
    std::shared_ptr<platform::ViewHost> content() const override { return nullptr; }
    void makeKeyAndOrderFront() override { gtk_window_present(window_); }
    void orderFrontRegardless() override { gtk_window_present(window_); }
    void orderBack() override {}
    void close() override { gtk_widget_hide(GTK_WIDGET(window_)); }
    bool isVisible() const override { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
    bool isKey() const override { return gtk_window_is_active(window_); }
    platform::Responder firstResponder() const override { return std::nullopt; }
    void makeFirstResponder(platform::Responder) override {}
    std::optional<Rect> frameOfNode(std::string_view) const override { return std::nullopt; }
    Subscription onWillClose(std::function<void()>) override { return {}; }
    Subscription onDidResignKey(std::function<void()>) override { return {}; }
    Subscription addEventFilter(std::function<bool(const platform::LocalEvent&)>) override { return {}; }
    Subscription onEventDispatched(std::function<void(const platform::LocalEvent&)>) override { return {}; }
    Subscription onBackgroundMouseDown(std::function<void(const platform::LocalEvent&)>) override { return {}; }

    GtkWindow* gtkWindow() const override { return window_; }
    GtkWidget* widgetForNode(std::string_view nodeId) const override { return nodeId.empty() ? button_ : nullptr; }

    // The button's centre on the screen; none until it is drawn.
    std::optional<Point> buttonCentre() const {
        if (!gtk_widget_get_window(GTK_WIDGET(window_)) || !gtk_widget_get_mapped(button_)) return std::nullopt;
        return screenCentre(button_);
    }

    int clicks = 0;

private:
    std::int64_t number_;
    GtkWindow* window_;
    GtkWidget* button_;
};

// The program's own windows on the test's display, read and pressed through the project's accessibility client
// as any application's are. The client blocks while the toolkit's bridge answers on the main loop, so it is
// driven from a worker (`onWorker`) while the test pumps the main loop.
class GtkDesktopTest : public x11::testing::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "GTK could not open the display";
        for (const char* domain : {"GLib", "GLib-GObject", "GLib-GIO", "Gtk", "Gdk", "Quillory"})
            logHandlers_.emplace_back(domain, g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                                                                &countWarning, &toolkitWarnings_));
    }
    void TearDown() override {
        pumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(toolkitWarnings_, 0) << "the toolkit complained";
        for (auto& [domain, id] : logHandlers_) g_log_remove_handler(domain, id);
        DesktopTest::TearDown();
    }
    // Saves the whole screen as the test's screenshot, under `label`, while the test's windows are shown (the
    // harness's own screenshot of a failed test comes after they went).
    void keepScreenshot(const std::string& label) {
        pumpFor(std::chrono::milliseconds(150));
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        (void)x11::testing::keepScreenshotOfScreen(std::string(test->test_suite_name()) + "." + test->name() + "." + label);
    }

    // The warnings counted so far, for a test that expects some; the count starts again from none.
    int takeToolkitWarnings() { return std::exchange(toolkitWarnings_, 0); }

    // Runs `work` on a thread of its own and pumps the main loop until it is done.
    template <class Work>
    auto onWorker(Work work) {
        auto result = std::async(std::launch::async, std::move(work));
        pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                  std::chrono::seconds(20));
        return result.get();
    }

    void openAccessibility() {
        tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
        ASSERT_TRUE(tree) << "no accessibility bus";
    }
    // Worker side: breadth first from this program's application element, the first element of the role whose
    // attribute has that value (any of the role without an attribute), looked for again until it shows.
    platform::AXElement findOwn(std::string_view role, std::string_view attribute, std::string_view value) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::deque<platform::AXElement> queue{tree->application(getpid())};
            while (!queue.empty()) {
                auto e = queue.front();
                queue.pop_front();
                if (text(e, "AXRole") == role && (attribute.empty() || text(e, attribute) == value)) return e;
                if (auto children = tree->attribute(e, "AXChildren"))
                    for (auto& c : std::get<std::vector<platform::AXElement>>(*children)) queue.push_back(c);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }
    platform::AXElement findOwn(std::string_view role, std::string_view title) {
        return findOwn(role, "AXTitle", title);
    }
    std::string text(const platform::AXElement& e, std::string_view name) {
        auto v = tree->attribute(e, name);
        auto* s = v ? std::get_if<std::string>(&*v) : nullptr;
        return s ? *s : std::string();
    }

    // A toplevel of that type that is on the screen.
    template <class Predicate>
    GtkWindow* shownToplevel(Predicate matches) {
        GtkWindow* found = nullptr;
        GList* all = gtk_window_list_toplevels();
        for (GList* w = all; w && !found; w = w->next)
            if (gtk_widget_get_mapped(GTK_WIDGET(w->data)) && matches(GTK_WINDOW(w->data))) found = GTK_WINDOW(w->data);
        g_list_free(all);
        return found;
    }

    // The pointer moved there, pressed and released, as a person's hand does it.
    void moveTo(Point p) {
        XTestFakeMotionEvent(connection->display(), -1, int(p.x), int(p.y), CurrentTime);
        XSync(connection->display(), False);
        pumpFor(std::chrono::milliseconds(20));
    }
    void pressButton(unsigned button = 1) { fakeButton(button, true); }
    void releaseButton(unsigned button = 1) { fakeButton(button, false); }
    void click(Point p, unsigned button = 1) {
        moveTo(p);
        pumpFor(std::chrono::milliseconds(60));
        pressButton(button);
        releaseButton(button);
        pumpFor(std::chrono::milliseconds(200));
    }
    // Pressed at `from`, carried to `to` in a few steps, released there.
    void drag(Point from, Point to, int steps = 5) {
        moveTo(from);
        pressButton();
        pumpFor(std::chrono::milliseconds(70));
        for (int step = 1; step <= steps; ++step) {
            moveTo({from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps});
            pumpFor(std::chrono::milliseconds(10));
        }
        releaseButton();
    }
    void pressKey(KeySym key, KeySym modifier = NoSymbol) {
        Display* d = connection->display();
        const KeyCode code = XKeysymToKeycode(d, key), mod = modifier ? XKeysymToKeycode(d, modifier) : 0;
        if (mod) XTestFakeKeyEvent(d, mod, True, CurrentTime);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        if (mod) XTestFakeKeyEvent(d, mod, False, CurrentTime);
        XSync(d, False);
        pumpFor(std::chrono::milliseconds(100));
    }

    // Runs `user` on the nested loop of the pop-up menu that `openMenu` finds next, once that menu is drawn.
    void whenMenuShows(std::function<GtkMenu*()> openMenu, std::function<void(GtkMenu*)> user) {
        pendingMenu_ = {std::move(openMenu), std::move(user)};
        g_timeout_add(20, +[](gpointer data) -> gboolean {
            auto* self = static_cast<GtkDesktopTest*>(data);
            GtkMenu* menu = self->pendingMenu_.first();
            if (!menu || !gtk_widget_get_mapped(GTK_WIDGET(menu)) || gtk_widget_get_allocated_width(GTK_WIDGET(menu)) <= 1)
                return G_SOURCE_CONTINUE;
            // Drawn before the user acts on it.
            pumpFor(std::chrono::milliseconds(300));
            auto act = std::move(self->pendingMenu_.second);
            act(menu);
            return G_SOURCE_REMOVE;
        }, this);
    }

    std::unique_ptr<atspi::AtspiTree> tree;

private:
    std::pair<std::function<GtkMenu*()>, std::function<void(GtkMenu*)>> pendingMenu_;
    void fakeButton(unsigned button, bool down) {
        XTestFakeButtonEvent(connection->display(), button, down ? True : False, CurrentTime);
        XSync(connection->display(), False);
        pumpFor(std::chrono::milliseconds(30));
    }
    static void countWarning(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer count) {
        ++*static_cast<int*>(count);
        std::fprintf(stderr, "%s: %s\n", domain, message);
    }
    std::vector<std::pair<const char*, guint>> logHandlers_;
    int toolkitWarnings_ = 0;
};

} // namespace quillory::gtk::testing
