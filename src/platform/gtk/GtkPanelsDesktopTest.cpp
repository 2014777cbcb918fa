#include "platform/gtk/testing/GtkDesktopTesting.h"
#include "platform/gtk/GtkPanels.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <fstream>

namespace quillory::gtk {
namespace {

using testing::pumpFor;
using testing::pumpUntil;
using testing::TestWindow;

class GtkPanelsDesktopTest : public testing::GtkDesktopTest {
protected:
    GtkWindow* shownChooser() {
        return shownToplevel([](GtkWindow* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
    }
    bool chooserHasFocus() {
        GtkWindow* chooser = shownChooser();
        return chooser && gtk_window_is_active(chooser);
    }
};

TEST_F(GtkPanelsDesktopTest, aSavePanelTakesATypedNameAndGivesItsPathWithTheType) {
    quillory::testing::TemporaryFolder folder;
    TestWindow window("Macros", 1, 40, 40);
    GtkPanels panels(dispatcher.mainQueue(), [&](std::int64_t) -> NativeWindow* { return &window; }, nullptr);
    std::optional<std::optional<platform::Path>> saved;
    panels.beginSaveSheet(window,
                          {.nameFieldStringValue = "Untitled.quillory", .allowedFileTypes = {"quillory"}, .directory = folder.path()},
                          [&](std::optional<platform::Path> p) { saved = p; });
    ASSERT_TRUE(pumpUntil([&] { return chooserHasFocus(); })) << "the save sheet did not take the focus";
    GtkWindow* chooser = shownChooser();
    EXPECT_EQ(gtk_window_get_transient_for(chooser), window.gtkWindow());
    EXPECT_EQ(gtk_window_get_group(chooser), gtk_window_get_group(window.gtkWindow()));
    pumpFor(std::chrono::milliseconds(300));

    pressKey(XK_a, XK_Control_L);
    ASSERT_TRUE(x11::testing::typeAsAPerson(*connection, "Weekly report"));
    keepScreenshot("typed");
    pressKey(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return saved.has_value(); }));
    EXPECT_EQ(*saved, folder.path() / "Weekly report.quillory");
    EXPECT_FALSE(shownChooser());
}

TEST_F(GtkPanelsDesktopTest, aTypedNameWhoseFullNameExistsIsNotReplacedUnasked) {
    quillory::testing::TemporaryFolder folder;
    std::ofstream(folder.path() / "Weekly.quillory") << "kept";
    TestWindow window("Macros", 1, 40, 40);
    GtkPanels panels(dispatcher.mainQueue(), [&](std::int64_t) -> NativeWindow* { return &window; }, nullptr);
    std::optional<std::optional<platform::Path>> saved;
    panels.beginSaveSheet(window, {.nameFieldStringValue = "Untitled.quillory", .allowedFileTypes = {"quillory"}, .directory = folder.path()},
                          [&](std::optional<platform::Path> p) { saved = p; });
    ASSERT_TRUE(pumpUntil([&] { return chooserHasFocus(); }));
    pumpFor(std::chrono::milliseconds(300));
    pressKey(XK_a, XK_Control_L);
    ASSERT_TRUE(x11::testing::typeAsAPerson(*connection, "Weekly"));
    pressKey(XK_Return);
    auto shownName = [&] {
        GtkWindow* chooser = shownChooser();
        gchar* name = chooser ? gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser)) : nullptr;
        std::string text = name ? name : "";
        g_free(name);
        return text;
    };
    EXPECT_TRUE(pumpUntil([&] { return shownName() == "Weekly.quillory"; }, std::chrono::seconds(3))) << shownName();
    EXPECT_FALSE(saved) << "answered without asking about the existing file";
    keepScreenshot("full-name");
    pressKey(XK_Escape);
    ASSERT_TRUE(pumpUntil([&] { return saved.has_value(); }));
    EXPECT_EQ(*saved, std::nullopt);
}

TEST_F(GtkPanelsDesktopTest, cancellingAnOpenPanelGivesNothing) {
    quillory::testing::TemporaryFolder folder;
    TestWindow window("Macros", 1, 40, 40);
    GtkPanels panels(dispatcher.mainQueue(), [&](std::int64_t) -> NativeWindow* { return &window; }, nullptr);
    std::optional<std::vector<platform::Path>> opened;
    panels.beginOpenSheet(window, {.canChooseFiles = false, .canChooseDirectories = true, .directory = folder.path()},
                          [&](std::vector<platform::Path> p) { opened = p; });
    ASSERT_TRUE(pumpUntil([&] { return chooserHasFocus(); }));
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(shownChooser())), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    keepScreenshot("open");
    pressKey(XK_Escape);
    ASSERT_TRUE(pumpUntil([&] { return opened.has_value(); }));
    EXPECT_TRUE(opened->empty());
}

TEST_F(GtkPanelsDesktopTest, aTransientPopoverClosesOnAClickOutsideAndAPinnedOneStays) {
    TestWindow window("Editor", 1, 40, 40);
    ASSERT_TRUE(pumpUntil([&] { return window.buttonCentre().has_value(); }));
    std::vector<std::shared_ptr<platform::ViewHost>> mounted;
    GtkPanels panels(dispatcher.mainQueue(), [&](std::int64_t n) -> NativeWindow* { return n == 1 ? &window : nullptr; },
                     [&](std::shared_ptr<platform::ViewHost> host) {
                         mounted.push_back(host);
                         return gtk_label_new("Date format");
                     });
    EXPECT_EQ(panels.showPopover({}, {{0, 0}, {2, 2}}, {7, std::nullopt}, platform::RectEdge::minY), nullptr);

    auto popover = panels.showPopover({.contentSize = {364, 140}}, {{20, 10}, {2, 2}}, {1, std::nullopt}, platform::RectEdge::maxY);
    ASSERT_TRUE(popover);
    EXPECT_EQ(mounted.size(), 1u);
    int closed = 0;
    auto watching = popover->onDidClose([&] { ++closed; });
    pumpFor(std::chrono::milliseconds(500));
    keepScreenshot("popover");
    EXPECT_TRUE(popover->isShown());
    click({window.buttonCentre()->x + 300, window.buttonCentre()->y + 250});
    ASSERT_TRUE(pumpUntil([&] { return closed == 1; })) << "the click outside did not close it";
    EXPECT_FALSE(popover->isShown());

    auto pinned = panels.showPopover({.contentSize = {200, 80}, .transient = false}, {{20, 10}, {2, 2}}, {1, std::nullopt},
                                     platform::RectEdge::maxY);
    pumpFor(std::chrono::milliseconds(500));
    click({window.buttonCentre()->x + 300, window.buttonCentre()->y + 250});
    EXPECT_TRUE(pinned->isShown());
    pinned->close();
    EXPECT_TRUE(pumpUntil([&] { return !pinned->isShown(); }));
}

} // namespace
} // namespace quillory::gtk
