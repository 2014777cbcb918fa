// Before the X headers, whose macros clash with GoogleTest's and Boost.JSON's names.
#include <gtest/gtest.h>
#include "platform/gtk/GtkShell.h"

#include "platform/gtk/testing/GtkDesktopTesting.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimFileSystem.h"

#include <X11/Xutil.h>

namespace quillory::gtk {
namespace {

using platform::ViewKind;
using testing::pumpUntil;
using platform::ViewNode;

class GtkShellDesktop : public testing::GtkDesktopTest {
protected:
    void SetUp() override {
        GtkDesktopTest::SetUp();
        desktop = x11::X11Desktop::open(dispatcher, {});
        ASSERT_TRUE(desktop);
        shell = GtkShell::open(*desktop, dispatcher, bundle, files);
        ASSERT_TRUE(shell);
        openAccessibility();
    }
    void TearDown() override {
        shell.reset();
        desktop.reset();
        GtkDesktopTest::TearDown();
    }

    std::shared_ptr<platform::ViewHost> buttonView(std::string title, int& presses) {
        return std::make_shared<platform::ViewHost>(dispatcher.mainQueue(), [title, &presses] {
            ViewNode root{.kind = ViewKind::vstack, .id = "root"};
            root.attrs.padding = platform::EdgeInsets::all(16);
            ViewNode button{.kind = ViewKind::button, .id = "press"};
            button.attrs.text = title;
            button.on.tap = [&presses] { ++presses; };
            root.children.push_back(std::move(button));
            return root;
        });
    }

    sim::SimBundle bundle;
    SystemClock clock;
    sim::SimFileSystem files{clock};
    std::unique_ptr<x11::X11Desktop> desktop;
    std::unique_ptr<GtkShell> shell;
};

TEST_F(GtkShellDesktop, aWindowsViewIsDrawnPressedOverTheBusAndKnownByTheProgramsIdentity) {
    int presses = 0;
    auto window = shell->windows().create({.contentRect = {{200, 300}, {360, 200}}, .title = "Quillory"});
    window->setContent(buttonView("Press me", presses));
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(pumpUntil([&] { return window->isVisible() && window->isKey(); }));
    ASSERT_NE(shell->windows().all().size(), 0u);
    EXPECT_TRUE(GTK_IS_BUTTON(dynamic_cast<NativeWindow&>(*window).widgetForNode("press")));

    auto button = onWorker([&] { return findOwn("AXButton", "Press me"); });
    ASSERT_TRUE(button) << "the window's button is not on the accessibility bus";
    ASSERT_TRUE(onWorker([&] { return bool(tree->performAction(button, "AXPress")); }));
    ASSERT_TRUE(pumpUntil([&] { return presses == 1; }));

    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(connection->display(), static_cast<::Window>(window->windowNumber()), &hint));
    EXPECT_STREQ(hint.res_class, bundle.bundleIdentifier().c_str());
    XFree(hint.res_name);
    XFree(hint.res_class);
    keepScreenshot("window");
}

TEST_F(GtkShellDesktop, aPopoversViewIsDrawnAndGoesWithIt) {
    int windowPresses = 0, popoverPresses = 0;
    auto window = shell->windows().create({.contentRect = {{200, 300}, {360, 240}}, .title = "Quillory"});
    window->setContent(buttonView("Open", windowPresses));
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
    std::weak_ptr<platform::ViewHost> content;
    {
        auto host = buttonView("Inside the popover", popoverPresses);
        content = host;
        auto popover = shell->panels().showPopover({.contentSize = {220, 80}, .transient = false, .content = host},
                                                   {{0, 0}, {40, 20}}, {.windowNumber = window->windowNumber(), .nodeId = "press"},
                                                   platform::RectEdge::maxY);
        ASSERT_TRUE(popover);
        auto button = onWorker([&] { return findOwn("AXButton", "Inside the popover"); });
        ASSERT_TRUE(button);
        ASSERT_TRUE(onWorker([&] { return bool(tree->performAction(button, "AXPress")); }));
        ASSERT_TRUE(pumpUntil([&] { return popoverPresses == 1; }));
        keepScreenshot("popover");
        popover->close();
    }
    ASSERT_TRUE(pumpUntil([&] { return content.expired(); })) << "the popover's view outlived it";
}

TEST_F(GtkShellDesktop, aWebViewNodeShowsItsControllersWebView) {
    auto page = shell->services().webViews.create();
    auto content = std::make_shared<platform::ViewHost>(dispatcher.mainQueue(), [page] {
        ViewNode root{.kind = ViewKind::vstack, .id = "root"};
        ViewNode web{.kind = ViewKind::webView, .id = "page"};
        auto representable = std::make_shared<platform::Representable>();
        representable->make = [page] { return std::make_unique<platform::WebViewNodeController>(page); };
        web.representable = std::move(representable);
        root.children.push_back(std::move(web));
        return root;
    });
    auto window = shell->windows().create({.contentRect = {{200, 300}, {360, 240}}, .title = "Quillory"});
    window->setContent(content);
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
    // In a holder of its own, which gives the view up when it goes.
    GtkWidget* shown = dynamic_cast<NativeWindow&>(*window).widgetForNode("page");
    EXPECT_EQ(gtk_widget_get_parent(dynamic_cast<WebView&>(*page).widget()), shown);
    EXPECT_TRUE(gtk_widget_get_vexpand(shown));
    window->close();
}

} // namespace
} // namespace quillory::gtk
