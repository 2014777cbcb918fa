// Before the X headers, whose macros clash with GoogleTest's and Boost.JSON's names.
#include <gtest/gtest.h>
#include "platform/gtk/GtkShell.h"

#include "app/AboutViewWindowController.h"
#include "app/ContentViewWindowController.h"
#include "platform/gtk/testing/GtkDesktopTesting.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/x11/X11Desktop.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace quillory {
namespace {

using x11::testing::pumpUntil;
using platform::ViewKind;
using platform::ViewNode;

std::string where(const std::optional<Rect>& r) {
    if (!r) return "nowhere";
    return std::to_string(int(r->minX())) + "," + std::to_string(int(r->minY())) + " " + std::to_string(int(r->size.width)) +
           "x" + std::to_string(int(r->size.height));
}

class ProgramWindowsDesktop : public gtk::testing::GtkDesktopTest {
protected:
    void SetUp() override {
        GtkDesktopTest::SetUp();
        desktop = x11::X11Desktop::open(dispatcher, {});
        ASSERT_TRUE(desktop);
        shell = gtk::GtkShell::open(*desktop, dispatcher, bundle, files);
        ASSERT_TRUE(shell);
        openAccessibility();
    }
    void TearDown() override {
        about.reset();
        controller.reset();
        shell.reset();
        desktop.reset();
        GtkDesktopTest::TearDown();
    }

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
    bool isKeptAbove(const platform::Window& window) {
        auto& c = desktop->connection();
        auto states = c.longs(::Window(window.windowNumber()), c.atom("_NET_WM_STATE")).value_or(std::vector<unsigned long>{});
        return std::any_of(states.begin(), states.end(),
                           [&](unsigned long atom) { return c.atomName(Atom(atom)) == "_NET_WM_STATE_ABOVE"; });
    }

    // The program's own images, from the source tree's bundle.
    static sim::SimBundleContents withOwnImages() {
        sim::SimBundleContents contents;
        contents.bundlePath = platform::Path(QUILLORY_SOURCE_DIR) / "resources/Quillory.app";
        contents.resources = {"AppIcon.svg", "menu-bar-icon-arrow.svg"};
        return contents;
    }

    sim::SimBundle bundle{withOwnImages()};
    SystemClock clock;
    sim::SimFileSystem files{clock};
    Localizer localizer;
    std::unique_ptr<x11::X11Desktop> desktop;
    std::unique_ptr<gtk::GtkShell> shell;
    std::unique_ptr<ContentViewWindowController> controller;
    std::unique_ptr<AboutViewWindowController> about;
};

TEST_F(ProgramWindowsDesktop, theMainWindowIsCentredThenBecomesTheBarAtTheTopRightAndComesBack) {
    const auto screen = desktop->screens().screens().front();
    ASSERT_EQ(screen.frame.size.width, 1280) << "the test display";
    controller = std::make_unique<ContentViewWindowController>(
        ContentViewWindowController::Services{shell->services(), desktop->screens(), dispatcher.mainQueue()},
        MainWindowContent{.render = [] {
            ViewNode root{.kind = ViewKind::vstack, .id = "root"};
            root.attrs.padding = platform::EdgeInsets::all(24);
            ViewNode title{.kind = ViewKind::text, .id = "title"};
            title.attrs.text = "Macros";
            root.children.push_back(std::move(title));
            return root;
        }});
    auto& window = *controller->window();
    const Rect normal = desktop->screens().flipRect(platform::centeredFrame(screen.visibleFrame, {700, 500}));
    ASSERT_TRUE(pumpUntil([&] { return xGeometry(window) == normal; })) << "at " << where(xGeometry(window));
    EXPECT_FALSE(isKeptAbove(window));
    keepScreenshot("main-window");

    controller->enterCompactMode(500, 300);
    // 1280 - 500 - 10 across; 33 below the top edge.
    ASSERT_TRUE(pumpUntil([&] { return xGeometry(window) == Rect{{770, 33}, {500, 300}}; }))
        << "at " << where(xGeometry(window));
    EXPECT_TRUE(pumpUntil([&] { return isKeptAbove(window); }));
    keepScreenshot("recording-bar");

    controller->exitCompactMode();
    EXPECT_TRUE(pumpUntil([&] { return xGeometry(window) == normal; })) << "at " << where(xGeometry(window));
    EXPECT_TRUE(pumpUntil([&] { return !isKeptAbove(window); }));
}

TEST_F(ProgramWindowsDesktop, theAboutWindowReadsItsVersionAndCopyrightOnTheAccessibilityBus) {
    about = std::make_unique<AboutViewWindowController>(
        AboutViewWindowController::Services{shell->services(), dispatcher.mainQueue()},
        AboutView{.bundle = bundle, .localizer = localizer, .workspace = desktop->workspace()});
    about->showWindow();
    about->window()->center();
    ASSERT_TRUE(pumpUntil([&] { return about->window()->isVisible() && xGeometry(*about->window()); }));
    const std::string version = "Version " + bundle.infoString("CFBundleShortVersionString").value();
    const std::string copyright = bundle.infoString("NSHumanReadableCopyright").value();
    EXPECT_TRUE(onWorker([&] { return bool(findOwn("AXStaticText", "AXDescription", version)); })) << version;
    EXPECT_TRUE(onWorker([&] { return bool(findOwn("AXStaticText", "AXDescription", copyright)); })) << copyright;
    EXPECT_TRUE(onWorker([&] { return bool(findOwn("AXButton", "Privacy Policy")); }));
    EXPECT_EQ(xGeometry(*about->window())->size, (Size{490, 200}));
    keepScreenshot("about-window");
}

} // namespace
} // namespace quillory
