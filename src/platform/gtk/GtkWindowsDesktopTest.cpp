#include "platform/gtk/testing/GtkDesktopTesting.h"

#include "platform/gtk/GtkAppHost.h"
#include "platform/gtk/GtkWindows.h"
#include "platform/gtk/Sheets.h"
#include "platform/gtk/NamedColors.h"
#include "platform/x11/X11Desktop.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <map>

namespace quillory::gtk {
namespace {

using namespace std::chrono_literals;
using testing::pumpFor;
using testing::pumpUntil;
namespace style = platform::style;

constexpr const char* bundleIdentifier = "com.quillory.Quillory";

std::string describe(const std::optional<Rect>& r) {
    if (!r) return "nowhere";
    return std::to_string(r->minX()) + "," + std::to_string(r->minY()) + " " + std::to_string(r->size.width) + "x" + std::to_string(r->size.height);
}

class GtkWindowsDesktop : public testing::GtkDesktopTest {
protected:
    void SetUp() override {
        GtkDesktopTest::SetUp();
        adoptProgramIdentity(bundleIdentifier);
        desktop = x11::X11Desktop::open(dispatcher, {});
        ASSERT_TRUE(desktop) << "no X display";
        // The view reconciler is not wired in here: each content host mounts a box of the test's own, its node
        // "field" an entry across the top, the rest of it background.
        windows = std::make_unique<GtkWindows>(desktop->connection(), desktop->screens(), [this](std::shared_ptr<platform::ViewHost> content) {
            GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            GtkWidget* entry = gtk_entry_new();
            gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
            entries[content.get()] = GTK_ENTRY(entry);
            return MountedContent{box, [entry](std::string_view id) { return id == "field" ? entry : nullptr; },
                                  [entry](GtkWidget* w) { return w == entry ? std::optional<std::string>("field") : std::nullopt; }};
        });
        host = std::make_unique<GtkAppHost>(desktop->appHost(), *windows);
        colors = std::make_unique<NamedColors>();
    }
    void TearDown() override {
        // The screen as a user sees it at the end, kept for every test; then everything goes while the toolkit's
        // complaints still count.
        keepScreenshot("end");
        for (auto* sheet : sheets) gtk_widget_destroy(sheet);
        sheets.clear();
        kept.clear();
        host.reset();
        windows.reset();
        colors.reset();
        desktop.reset();
        GtkDesktopTest::TearDown();
    }

    std::shared_ptr<GtkShellWindow> make(Rect frame, platform::StyleMask mask = style::titled | style::closable | style::fullSizeContentView,
                                         std::string title = "Quillory") {
        platform::WindowSpec spec;
        spec.contentRect = frame;
        spec.style = mask;
        spec.title = std::move(title);
        auto window = std::dynamic_pointer_cast<GtkShellWindow>(windows->create(spec));
        kept.push_back(window);
        // A stand-in host, never looked into: only the mount sees it.
        auto token = std::make_shared<int>(0);
        window->setContent(std::shared_ptr<platform::ViewHost>(token, reinterpret_cast<platform::ViewHost*>(token.get())));
        return window;
    }
    GtkEntry* entryOf(const platform::Window& window) { return entries.at(window.content().get()); }

    // Where X has the window: its client area in root coordinates.
    std::optional<Rect> xGeometry(const platform::Window& window) {
        Display* display = desktop->connection().display();
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, ::Window(window.windowNumber()), &attributes) || attributes.map_state != IsViewable)
            return std::nullopt;
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, ::Window(window.windowNumber()), desktop->connection().root(), 0, 0, &x, &y, &child);
        return Rect{{double(x), double(y)}, {double(attributes.width), double(attributes.height)}};
    }
    std::vector<std::string> netWmState(const platform::Window& window) {
        auto& c = desktop->connection();
        std::vector<std::string> out;
        for (auto atom : c.longs(::Window(window.windowNumber()), c.atom("_NET_WM_STATE")).value_or(std::vector<unsigned long>{}))
            out.push_back(c.atomName(Atom(atom)));
        return out;
    }
    bool hasState(const platform::Window& window, const std::string& state) {
        auto all = netWmState(window);
        return std::find(all.begin(), all.end(), state) != all.end();
    }
    void focus(GtkShellWindow& window) {
        window.makeKeyAndOrderFront();
        host->activateSelf(true);
        ASSERT_TRUE(pumpUntil([&] { return window.isKey(); })) << "the window did not take the keyboard";
    }

    std::unique_ptr<x11::X11Desktop> desktop;
    std::map<platform::ViewHost*, GtkEntry*> entries;
    std::unique_ptr<GtkWindows> windows;
    std::unique_ptr<GtkAppHost> host;
    std::unique_ptr<NamedColors> colors;
    std::vector<std::shared_ptr<GtkShellWindow>> kept; // on the screen until the screenshot is taken
    std::vector<GtkWidget*> sheets;                     // likewise
};

TEST_F(GtkWindowsDesktop, aBottomLeftFrameLandsWhereItShouldAndMovesThere) {
    const double height = desktop->screens().screens().front().frame.size.height;
    ASSERT_EQ(height, 800) << "the test display is 1280×800";
    auto window = make({{100, 150}, {400, 300}});
    window->makeKeyAndOrderFront();
    // 800 − 150 − 300: the top edge 350 pixels below the top of the screen.
    ASSERT_TRUE(pumpUntil([&] { return xGeometry(*window) == Rect{{100, 350}, {400, 300}}; })) << "at " << describe(xGeometry(*window));
    auto listed = desktop->windowList().onScreenWindows();
    ASSERT_TRUE(listed);
    auto it = std::find_if(listed->begin(), listed->end(), [&](const auto& w) { return w.number == window->windowNumber(); });
    ASSERT_NE(it, listed->end()) << "the window list knows the window by its number";
    EXPECT_EQ(it->bounds, (Rect{{100, 350}, {400, 300}}));
    EXPECT_EQ(it->ownerPid, getpid());
    EXPECT_EQ(window->frame(), (Rect{{100, 150}, {400, 300}}));

    // An animated change ends exactly at the frame given.
    window->setFrame({{300, 200}, {500, 350}}, true);
    EXPECT_EQ(window->frame(), (Rect{{300, 200}, {500, 350}}));
    ASSERT_TRUE(pumpUntil([&] { return xGeometry(*window) == Rect{{300, 250}, {500, 350}}; }));
    pumpFor(300ms);
    EXPECT_EQ(xGeometry(*window), (Rect{{300, 250}, {500, 350}}));
    EXPECT_EQ(window->frame(), (Rect{{300, 200}, {500, 350}}));

    // The minimum content size holds against the program's own frames too.
    window->setContentMinSize({450, 320});
    window->setFrame({{300, 200}, {200, 100}});
    EXPECT_EQ(window->frame(), (Rect{{300, 200}, {450, 320}}));
    EXPECT_TRUE(pumpUntil([&] { return xGeometry(*window) == Rect{{300, 280}, {450, 320}}; })) << describe(xGeometry(*window));
    window->setContentMinSize({});
    window->setFrame({{300, 200}, {500, 350}});

    // Centred on the visible frame: a third of the free height above.
    window->center();
    const Rect visible = desktop->screens().screens().front().visibleFrame;
    const Rect centred = platform::centeredFrame(visible, {500, 350});
    const Rect expected = desktop->screens().flipRect(centred);
    EXPECT_TRUE(pumpUntil([&] { return xGeometry(*window) == expected; }));
}

TEST_F(GtkWindowsDesktop, noWindowIsLargerThanTheWorkAreaOfItsScreen) {
    const Rect visible = desktop->screens().screens().front().visibleFrame;
    for (const auto mask : {style::titled | style::closable | style::fullSizeContentView,
                            style::titled | style::closable | style::resizable | style::fullSizeContentView}) {
        SCOPED_TRACE(mask & style::resizable ? "resizable" : "fixed");
        // Asked larger than the screen when made, and again afterwards.
        auto window = make({{0, 0}, {1600, 2000}}, mask);
        EXPECT_EQ(window->frame().size, visible.size);
        window->makeKeyAndOrderFront();
        ASSERT_TRUE(pumpUntil([&] { return xGeometry(*window).has_value(); })) << "the window did not show";
        window->setFrame({{0, 0}, {300, 5000}});
        EXPECT_EQ(window->frame().size, (Size{300, visible.size.height}));
        pumpFor(300ms);
        const auto shown = xGeometry(*window);
        ASSERT_TRUE(shown);
        EXPECT_LE(shown->size.height, visible.size.height) << describe(shown);
        EXPECT_EQ(shown->size.width, 300) << describe(shown);
        window->close();
    }
}

TEST_F(GtkWindowsDesktop, levelsKeepAboveJoinAllSpacesIsStickyAndAccessoryWindowsSkipTheTaskBar) {
    auto bar = make({{700, 400}, {500, 300}}, style::fullSizeContentView);
    bar->setLevel(platform::level::mainMenu);
    bar->setCollectionBehavior(platform::collection::canJoinAllSpaces | platform::collection::fullScreenAuxiliary);
    bar->setOpaque(false);
    bar->setBackground("clear");
    auto normal = make({{100, 100}, {400, 300}});
    normal->setBackground("secondaryBackground");
    host->setActivationPolicy(platform::ActivationPolicy::accessory);
    bar->orderFrontRegardless();
    normal->makeKeyAndOrderFront();
    // Sticky: on every desktop, as the window manager records it.
    auto onAllDesktops = [&] {
        auto desktopOf = desktop->connection().longs(::Window(bar->windowNumber()), desktop->connection().atom("_NET_WM_DESKTOP"));
        return hasState(*bar, "_NET_WM_STATE_STICKY") || (desktopOf && !desktopOf->empty() && std::uint32_t(desktopOf->front()) == 0xFFFFFFFFu);
    };
    ASSERT_TRUE(pumpUntil([&] { return hasState(*bar, "_NET_WM_STATE_ABOVE") && onAllDesktops(); }))
        << "the bar's states: " << ::testing::PrintToString(netWmState(*bar)) << ", desktop "
        << ::testing::PrintToString(desktop->connection().longs(::Window(bar->windowNumber()), desktop->connection().atom("_NET_WM_DESKTOP")));
    EXPECT_TRUE(pumpUntil([&] { return hasState(*normal, "_NET_WM_STATE_SKIP_TASKBAR"); }));
    EXPECT_FALSE(hasState(*normal, "_NET_WM_STATE_ABOVE"));
    EXPECT_FALSE(bar->isKey()) << "ordered front without the keyboard";
    EXPECT_TRUE(gtk_style_context_has_class(gtk_widget_get_style_context(GTK_WIDGET(normal->gtkWindow())), "qy-bg-secondaryBackground"))
        << "the named colour comes from the program's colour sheet";

    host->setActivationPolicy(platform::ActivationPolicy::regular);
    EXPECT_TRUE(pumpUntil([&] { return !hasState(*normal, "_NET_WM_STATE_SKIP_TASKBAR"); }));
    bar->setLevel(platform::level::normal);
    EXPECT_TRUE(pumpUntil([&] { return !hasState(*bar, "_NET_WM_STATE_ABOVE"); }));
}

TEST_F(GtkWindowsDesktop, aClearWindowWithoutACompositorShowsWhatIsBehindItsClearParts) {
    if (gdk_screen_is_composited(gdk_screen_get_default())) GTEST_SKIP() << "a compositor draws the clear parts itself";
    auto behind = make({{600, 300}, {400, 400}}, style::fullSizeContentView);
    behind->setBackground("brand");
    behind->orderFrontRegardless();
    // Its content is an entry across the top and nothing else.
    auto bar = make({{650, 350}, {300, 200}}, style::fullSizeContentView);
    bar->setOpaque(false);
    bar->setBackground("clear");
    bar->orderFrontRegardless();
    ASSERT_TRUE(pumpUntil([&] { return xGeometry(*behind) && xGeometry(*bar); }));
    pumpFor(std::chrono::milliseconds(500));
    const Rect place = *xGeometry(*bar);
    Display* display = desktop->connection().display();
    const auto pixel = [&](double x, double y) {
        XImage* image = XGetImage(display, desktop->connection().root(), int(x), int(y), 1, 1, AllPlanes, ZPixmap);
        const unsigned long value = image ? XGetPixel(image, 0, 0) & 0xffffff : 0;
        if (image) XDestroyImage(image);
        return value;
    };
    EXPECT_EQ(pixel(place.midX(), place.maxY() - 20), 0x5b5bd6ul) << "the window behind shows through, not black";
    EXPECT_NE(pixel(place.midX(), place.minY() + 8), 0x5b5bd6ul) << "the entry is drawn";

    // Made opaque again, the window is whole.
    bar->setOpaque(true);
    bar->setBackground("background");
    pumpFor(std::chrono::milliseconds(500));
    EXPECT_EQ(pixel(place.midX(), place.maxY() - 20), 0xfffffful);
}

TEST_F(GtkWindowsDesktop, theWorkspaceFindsTheProgramsWindowUnderItsBundleIdentifier) {
    auto window = make({{200, 200}, {400, 300}});
    focus(*window);
    auto& workspace = desktop->workspace();
    ASSERT_TRUE(pumpUntil([&] {
        auto front = workspace.frontmostApplication();
        return front && front->pid == getpid();
    }));
    EXPECT_EQ(workspace.frontmostApplication()->bundleId, bundleIdentifier);
    auto apps = workspace.runningApplications();
    EXPECT_TRUE(std::any_of(apps.begin(), apps.end(), [](const auto& a) { return a.pid == getpid() && a.bundleId == bundleIdentifier; }));
}

TEST_F(GtkWindowsDesktop, aKeyTheLocalMonitorSwallowsNeverReachesTheEntry) {
    auto window = make({{200, 200}, {400, 120}}, style::titled | style::closable | style::fullSizeContentView, "Type here");
    focus(*window);
    window->makeFirstResponder("field");
    ASSERT_TRUE(pumpUntil([&] { return window->firstResponder() == "field"; }));
    // The field runs across the top: at the window's top-left corner, top-left global as events see it.
    EXPECT_TRUE(pumpUntil([&] {
        const Rect topLeft = desktop->screens().flipRect(window->frame());
        auto field = window->frameOfNode("field");
        return field && field->origin == topLeft.origin && field->size.width == 400 && field->size.height > 10;
    })) << describe(window->frameOfNode("field")) << " in " << describe(window->frame());
    std::vector<platform::LocalEvent> seen;
    auto monitor = host->addLocalMonitor(platform::eventMaskBit(platform::EventType::keyDown) | platform::eventMaskBit(platform::EventType::flagsChanged),
                                         [&](const platform::LocalEvent& e) -> std::optional<platform::LocalEvent> {
                                             seen.push_back(e);
                                             if (e.characters == "a") return std::nullopt;
                                             return e;
                                         });
    // The window's own filter sits behind the monitor.
    auto filter = window->addEventFilter([](const platform::LocalEvent& e) { return e.characters != "c"; });
    ASSERT_TRUE(x11::testing::typeAsAPerson(*connection, "abcB"));
    ASSERT_TRUE(pumpUntil([&] { return std::string(gtk_entry_get_text(entryOf(*window))) == "bB"; }))
        << "the entry has \"" << gtk_entry_get_text(entryOf(*window)) << "\"";
    pumpFor(200ms);
    EXPECT_STREQ(gtk_entry_get_text(entryOf(*window)), "bB");
    std::vector<std::string> typed;
    bool shifted = false;
    for (auto& e : seen) {
        if (e.type == platform::EventType::keyDown) typed.push_back(e.characters);
        if (e.type == platform::EventType::flagsChanged && (e.flags & platform::shiftModifierFlag)) shifted = true;
    }
    EXPECT_EQ(typed, (std::vector<std::string>{"a", "b", "c", "B"}));
    EXPECT_TRUE(shifted) << "Shift is a change of the held modifiers";
}

TEST_F(GtkWindowsDesktop, aSheetInItsWindowsGroupLeavesAnotherWindowUsable) {
    auto document = make({{100, 300}, {500, 300}}, style::titled | style::closable | style::fullSizeContentView, "Document");
    auto other = make({{700, 300}, {400, 120}}, style::titled | style::closable | style::fullSizeContentView, "Other");
    document->makeKeyAndOrderFront();
    GtkWidget* sheet = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "A sheet");
    attachAsSheet(GTK_WINDOW(sheet), document->gtkWindow());
    gtk_widget_show(sheet);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(sheet); }));
    EXPECT_EQ(gtk_window_get_group(GTK_WINDOW(sheet)), document->windowGroup());
    EXPECT_EQ(gtk_window_group_get_current_grab(document->windowGroup()), sheet) << "the sheet holds its window";
    EXPECT_EQ(gtk_window_group_get_current_grab(other->windowGroup()), nullptr);

    focus(*other);
    other->makeFirstResponder("field");
    ASSERT_TRUE(x11::testing::typeAsAPerson(*connection, "free"));
    EXPECT_TRUE(pumpUntil([&] { return std::string(gtk_entry_get_text(entryOf(*other))) == "free"; }))
        << "the other window has \"" << gtk_entry_get_text(entryOf(*other)) << "\"";
    sheets.push_back(sheet);
}

TEST_F(GtkWindowsDesktop, anActivationWithNoWindowShownGivesTheNextWindowTheKeyboard) {
    // Another application has the focus, as when the user presses the program's hotkey elsewhere.
    startApp();
    focusApp();

    auto launcher = make({{400, 400}, {500, 120}}, style::titled | style::fullSizeContentView, "Launcher");
    host->activateSelf(true);
    // Ordering front does not take the keyboard by itself; the activation asked for before does.
    launcher->orderFrontRegardless();
    EXPECT_TRUE(pumpUntil([&] { return launcher->isKey(); }));
    auto front = desktop->workspace().frontmostApplication();
    EXPECT_TRUE(pumpUntil([&] { return (front = desktop->workspace().frontmostApplication()) && front->pid == getpid(); }));
}

TEST_F(GtkWindowsDesktop, aPressNoWidgetTakesReachesTheBackgroundAndDragsAWindowMovableByIt) {
    auto window = make({{200, 200}, {400, 300}}, style::fullSizeContentView, "");
    window->setMovableByBackground(true);
    int background = 0;
    auto pressed = window->onBackgroundMouseDown([&](const platform::LocalEvent& e) {
        EXPECT_EQ(e.type, platform::EventType::leftMouseDown);
        ++background;
    });
    window->orderFrontRegardless();
    ASSERT_TRUE(pumpUntil([&] { return xGeometry(*window) == Rect{{200, 300}, {400, 300}}; }));
    ASSERT_TRUE(pumpUntil([&] { return window->frameOfNode("field") && window->frameOfNode("field")->size.width == 400; })) << "laid out";
    click({220, 310}); // on the field
    EXPECT_EQ(background, 0) << "the field took the press";

    drag({400, 500}, {460, 540}); // on the background
    EXPECT_TRUE(pumpUntil([&] { return background == 1; }));
    EXPECT_TRUE(pumpUntil([&] { return xGeometry(*window) == Rect{{260, 340}, {400, 300}}; })) << describe(xGeometry(*window));
    EXPECT_TRUE(pumpUntil([&] { return window->frame() == Rect{{260, 160}, {400, 300}}; })) << "the frame follows the window";
}

TEST_F(GtkWindowsDesktop, contentUnderTheTitleStripKeepsItsPressesAndTheCloseButtonItsOwn) {
    // The test's field lies across the top of the content, under the strip with the title and the close button.
    auto window = make({{200, 200}, {400, 300}}, style::titled | style::closable | style::fullSizeContentView, "Strip");
    int closed = 0;
    auto closing = window->onWillClose([&] { ++closed; });
    focus(*window);
    ASSERT_TRUE(pumpUntil([&] { return xGeometry(*window) == Rect{{200, 300}, {400, 300}}; })) << describe(xGeometry(*window));
    gtk_window_set_focus(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(entryOf(*window)))), nullptr);
    click({400, 310});
    EXPECT_TRUE(pumpUntil([&] { return gtk_widget_has_focus(GTK_WIDGET(entryOf(*window))); })) << "the strip took the field's press";
    pumpFor(200ms);
    EXPECT_EQ(xGeometry(*window), (Rect{{200, 300}, {400, 300}})) << "the press moved the window";
    click({214, 314}); // the close button
    EXPECT_TRUE(pumpUntil([&] { return closed == 1; })) << "the close button lost its presses";
}

TEST_F(GtkWindowsDesktop, closingAndResigningTellTheirObservers) {
    auto first = make({{100, 300}, {400, 200}}, style::titled | style::closable | style::fullSizeContentView, "First");
    auto second = make({{600, 300}, {400, 200}}, style::titled | style::closable | style::fullSizeContentView, "Second");
    int resigned = 0, closed = 0;
    auto a = first->onDidResignKey([&] { ++resigned; });
    auto b = first->onWillClose([&] { ++closed; });
    focus(*first);
    focus(*second);
    EXPECT_TRUE(pumpUntil([&] { return resigned == 1; }));
    // The window manager's close request hides the window after its observers heard of it.
    auto& c = desktop->connection();
    x11::sendWindowManagerMessage(c, ::Window(first->windowNumber()), "_NET_CLOSE_WINDOW", {CurrentTime, 2});
    EXPECT_TRUE(pumpUntil([&] { return closed == 1; }));
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(pumpUntil([&] { return !xGeometry(*first); })) << "unmapped";
    first->makeKeyAndOrderFront();
    EXPECT_TRUE(pumpUntil([&] { return xGeometry(*first).has_value(); })) << "shown again";
}

} // namespace
} // namespace quillory::gtk
