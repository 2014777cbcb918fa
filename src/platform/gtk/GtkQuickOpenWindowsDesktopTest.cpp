#include "platform/gtk/testing/GtkDesktopTesting.h"
#include "platform/gtk/GtkQuickOpenWindows.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace quillory::gtk {
namespace {

using platform::QuickOpenItem;
using platform::ViewKind;
using platform::ViewNode;
using testing::pumpUntil;

class MacroNames final : public platform::QuickOpenDelegate {
public:
    std::vector<std::string> names{"Send report", "Sort mail", "Save draft", "Scan receipts", "Sync notes", "Search"};
    std::vector<std::string> queries, chosen, drawnSelected;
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
    std::optional<ViewNode> rowView(const QuickOpenItem& item, bool selected) override {
        if (selected) drawnSelected.push_back(std::any_cast<std::string>(item));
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

class QuickOpenDesktop : public testing::GtkDesktopTest {
protected:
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
    keepScreenshot("window");
    pressKey(XK_Escape);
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
    pressKey(XK_Down);
    pressKey(XK_Down);
    // The row under the selection is drawn as selected.
    ASSERT_TRUE(pumpUntil([&] { return !delegate.drawnSelected.empty() && delegate.drawnSelected.back() == "Save draft"; }))
        << "the selected row was not drawn anew as selected";
    pressKey(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return !delegate.chosen.empty(); }));
    EXPECT_THAT(delegate.chosen, ::testing::ElementsAre("Save draft"));
    EXPECT_EQ(delegate.closes, 1);
    // Shown again, it starts from an empty field.
    showAndFocus(*window);
    EXPECT_EQ(window->rowCount(), 5u);
}

} // namespace
} // namespace quillory::gtk
