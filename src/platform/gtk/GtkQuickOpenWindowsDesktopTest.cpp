// Before the X headers, as in the other desktop tests.
#include "platform/x11/DesktopTesting.h"

#include "platform/gtk/GtkQuickOpenWindows.h"

#include <gtk/gtk.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace quillory::gtk {
namespace {

using platform::QuickOpenItem;
using platform::ViewKind;
using platform::ViewNode;
using x11::testing::pumpFor;
using x11::testing::pumpUntil;

class MacroNames final : public platform::QuickOpenDelegate {
public:
    std::vector<std::string> names{"Send report", "Sort mail", "Save draft", "Scan receipts", "Sync notes", "Search"};
    std::vector<std::string> queries, chosen;
    int closes = 0;

    std::vector<QuickOpenItem> matches(std::string_view query) override {
        queries.emplace_back(query);
        std::vector<QuickOpenItem> found;
        for (auto& name : names) {
            std::string lower = name;
            for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower.find(query) != std::string::npos) found.emplace_back(name);
        }
        return found;
    }
    std::optional<ViewNode> rowView(const QuickOpenItem& item) override {
        ViewNode row{.kind = ViewKind::hstack};
        ViewNode title{.kind = ViewKind::text};
        title.attrs.text = std::any_cast<std::string>(item);
        title.attrs.font = platform::FontSpec{"", 16};
        row.children.push_back(std::move(title));
        return row;
    }
    void itemChosen(const QuickOpenItem& item, bool flag) override {
        chosen.push_back(std::any_cast<std::string>(item) + (flag ? " (flag)" : ""));
    }
    void didClose() override { ++closes; }
};

class QuickOpenDesktop : public x11::testing::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "GTK has no display";
    }
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(connection->display(), sym);
        XTestFakeKeyEvent(connection->display(), code, True, CurrentTime);
        XTestFakeKeyEvent(connection->display(), code, False, CurrentTime);
        XSync(connection->display(), False);
    }
    void screenshot() {
        const char* dir = std::getenv("QUILLORY_SCREENSHOT_DIR");
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string shot = std::string(dir ? dir : ".") + "/" + test->test_suite_name() + "." + test->name() + ".png";
        const std::string command = "import -window root '" + shot + "' 2>/dev/null";
        if (std::system(command.c_str()) == 0) std::fprintf(stderr, "screenshot: %s\n", shot.c_str());
    }
    void showAndFocus(GtkQuickOpenWindow& window) {
        window.show();
        ASSERT_TRUE(pumpUntil([&] { return gtk_window_is_active(window.gtkWindow()); })) << "the window never took the focus";
    }
};

TEST_F(QuickOpenDesktop, typingFiltersTheRowsAndEscapeClosesIt) {
    MacroNames delegate;
    GtkQuickOpenWindows windows(dispatcher.mainQueue());
    auto window = std::static_pointer_cast<GtkQuickOpenWindow>(
        windows.create({.placeholder = "Search macros...", .contentInsets = {10, 20, 0, 20}}, delegate));
    showAndFocus(*window);
    EXPECT_EQ(window->rowCount(), 5u) << "the empty query lists at most five";
    ASSERT_TRUE(x11::testing::typeAsAPerson(*connection, "sa"));
    ASSERT_TRUE(pumpUntil([&] { return !delegate.queries.empty() && delegate.queries.back() == "sa"; }));
    EXPECT_THAT(delegate.queries, ::testing::ElementsAre("", "s", "sa"));
    EXPECT_EQ(window->rowCount(), 1u);
    pumpFor(std::chrono::milliseconds(150));
    screenshot();
    key(XK_Escape);
    ASSERT_TRUE(pumpUntil([&] { return delegate.closes == 1; }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window->gtkWindow())));
    EXPECT_TRUE(delegate.chosen.empty());
}

TEST_F(QuickOpenDesktop, theArrowsMoveTheChoiceAndReturnChoosesAfterClosing) {
    MacroNames delegate;
    GtkQuickOpenWindows windows(dispatcher.mainQueue());
    auto window = std::static_pointer_cast<GtkQuickOpenWindow>(windows.create({}, delegate));
    showAndFocus(*window);
    ASSERT_TRUE(x11::testing::typeAsAPerson(*connection, "s"));
    ASSERT_TRUE(pumpUntil([&] { return delegate.queries.size() == 2; }));
    key(XK_Down);
    key(XK_Down);
    key(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return !delegate.chosen.empty(); }));
    EXPECT_THAT(delegate.chosen, ::testing::ElementsAre("Save draft"));
    EXPECT_EQ(delegate.closes, 1);
    // Shown again, it starts from an empty field.
    showAndFocus(*window);
    EXPECT_EQ(window->rowCount(), 5u);
}

} // namespace
} // namespace quillory::gtk
