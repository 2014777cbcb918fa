// Before the X headers, whose macros clash with GoogleTest's and Boost.JSON's names.
#include <gtest/gtest.h>
#include "ui/editor/testing/EditorTesting.h"

#include "platform/gtk/WebView.h"
#include "platform/posix/PosixBundle.h"
#include "platform/posix/PosixFileSystem.h"

#include "platform/gtk/testing/GtkDesktopTesting.h"

namespace quillory {
namespace {

using namespace editortest;
using gtk::testing::pumpUntil;

class EditorPageDesktop : public gtk::testing::GtkDesktopTest {};

// The shipped page in WebKitGTK: it announces itself, draws the steps of the render message it is sent, and a
// press of a step's options button reaches the program as that step's menu request.
TEST_F(EditorPageDesktop, theShippedPageDrawsTheStepsItIsSentAndAsksForAStepsMenu) {
    EditorHarness e;
    posix::PosixFileSystem files(platform::KnownFolders::underHome("/tmp"));
    posix::PosixBundle bundle(files, std::string(QUILLORY_SOURCE_DIR) + "/resources/Quillory.app");
    gtk::WebViews webViews;
    MacroDetailWebViewServices services{webViews, e.desk.panels(), bundle, e.h.loop, e.h.loop, e.locale,
                                        e.h.registry, e.h.undo, *e.store, e.log, e.h.commands, e.systemEvents, e.scripts};
    std::vector<Uuid> asked;
    services.menus.showActionContextMenu = [&](MacroDetailWebViewViewController&,
                                               std::vector<std::shared_ptr<Action>> steps, bool, Point) {
        for (auto& step : steps) asked.push_back(step->id());
    };
    auto controller = MacroDetailWebViewViewController::make(services, e.macro, false, {});
    auto& view = dynamic_cast<gtk::WebView&>(*controller->webView());

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quillory editor");
    gtk_window_set_default_size(GTK_WINDOW(window), 720, 900);
    gtk_container_add(GTK_CONTAINER(window), view.widget());
    gtk_widget_show_all(window);

    // Until the page has drawn the steps a press finds no button; the press is tried again until one arrives.
    const std::string press = "(function(){var row=document.querySelector('[data-step=\"" + std::string(typedTextID) +
                              "\"]');if(row)row.closest('.step').querySelector('.step-menu').click();})()";
    auto lastTry = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    EXPECT_TRUE(pumpUntil(
        [&] {
            if (std::chrono::steady_clock::now() - lastTry > std::chrono::milliseconds(200)) {
                lastTry = std::chrono::steady_clock::now();
                view.evaluateJavaScript(press);
            }
            return !asked.empty();
        },
        std::chrono::seconds(20)))
        << "the page drew no options button for the typed-text step";
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], id(typedTextID));
    keepScreenshot("every-kind");

    controller.reset();
    gtk_widget_destroy(window);
}

} // namespace
} // namespace quillory
