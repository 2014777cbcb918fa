#include "platform/sim/SimQuickOpenWindows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

using platform::QuickOpenItem;
using platform::ViewKind;
using platform::ViewNode;

// Lists the names that contain the query; "hidden" has no row view. Logs every call in order.
class NamesDelegate final : public platform::QuickOpenDelegate {
public:
    std::vector<std::string> names{"Send report", "Hidden", "Sort mail", "Save draft", "Scan", "Sync", "Search"};
    std::vector<std::string> calls;

    std::vector<QuickOpenItem> matches(std::string_view query) override {
        calls.push_back("matches(" + std::string(query) + ")");
        std::vector<QuickOpenItem> found;
        for (auto& name : names)
            if (name.find(query) != std::string::npos || query.empty()) found.emplace_back(name);
        return found;
    }
    std::optional<ViewNode> rowView(const QuickOpenItem& item, bool selected) override {
        auto name = std::any_cast<std::string>(item);
        if (name == "Hidden") return std::nullopt;
        ViewNode row{.kind = ViewKind::text};
        row.attrs.text = name;
        if (selected) row.attrs.foreground = "white";
        return row;
    }
    void itemChosen(const QuickOpenItem& item, bool flag) override {
        calls.push_back("chosen(" + std::any_cast<std::string>(item) + (flag ? ", flag)" : ")"));
    }
    void didClose() override { calls.push_back("didClose"); }
};

std::vector<std::string> rowTexts(const SimQuickOpenWindow& window) {
    std::vector<std::string> texts;
    for (auto& row : window.rows()) texts.push_back(row.attrs.text);
    return texts;
}

// The simulated quick-open window of the delegate's names, shown.
struct QuickOpenDouble : ::testing::Test {
    SimQuickOpenWindow& open(platform::QuickOpenOptions options = {}) {
        windows.create(options, delegate);
        auto& window = *windows.last();
        window.show();
        return window;
    }
    NamesDelegate delegate;
    SimQuickOpenWindows windows;
};

TEST_F(QuickOpenDouble, showingListsTheEmptyQueryAndTypingAsksAgainForEveryCharacter) {
    auto& window = open({.resultCount = 5});
    // Rows without a view are left out and do not count towards the five.
    EXPECT_THAT(rowTexts(window), ::testing::ElementsAre("Send report", "Sort mail", "Save draft", "Scan", "Sync"));
    window.type("Sé");
    EXPECT_THAT(delegate.calls, ::testing::ElementsAre("matches()", "matches(S)", "matches(Sé)"));
    EXPECT_TRUE(window.rows().empty());
}

TEST_F(QuickOpenDouble, choosingClosesTheWindowBeforeTheItemIsReported) {
    auto& window = open();
    window.type("Sa");
    delegate.calls.clear();
    EXPECT_FALSE(window.choose(3));
    EXPECT_TRUE(window.choose(0, true));
    EXPECT_THAT(delegate.calls, ::testing::ElementsAre("didClose", "chosen(Save draft, flag)"));
    EXPECT_FALSE(window.isVisible());
}

std::vector<std::string> rowColours(const SimQuickOpenWindow& window) {
    std::vector<std::string> colours;
    for (auto& row : window.rows()) colours.push_back(row.attrs.foreground.empty() ? "-" : row.attrs.foreground);
    return colours;
}

TEST_F(QuickOpenDouble, theSelectedRowIsDrawnAsSelectedAndTheArrowsMoveItWithinTheRows) {
    auto& window = open();
    window.type("S");
    EXPECT_EQ(window.selectedIndex(), 0u);
    EXPECT_THAT(rowColours(window), ::testing::ElementsAre("white", "-", "-", "-", "-"));
    window.pressUp();
    window.pressDown();
    window.pressDown();
    EXPECT_EQ(window.selectedIndex(), 2u);
    EXPECT_THAT(rowColours(window), ::testing::ElementsAre("-", "-", "white", "-", "-"));
    for (int i = 0; i < 5; ++i) window.pressDown();
    EXPECT_EQ(window.selectedIndex(), 4u);
    // A new query selects its first row again; no rows, no selection.
    window.type("a");
    EXPECT_EQ(window.selectedIndex(), 0u);
    EXPECT_THAT(rowColours(window), ::testing::ElementsAre("white"));
    window.type("x");
    EXPECT_EQ(window.selectedIndex(), std::nullopt);
}

TEST_F(QuickOpenDouble, escapeAndFocusLossCloseOnceAndShowingAgainStartsFromAnEmptyField) {
    auto& window = open();
    window.type("Sy");
    window.pressEscape();
    window.resignKey();
    EXPECT_EQ(std::ranges::count(delegate.calls, "didClose"), 1);
    window.show();
    EXPECT_EQ(window.query(), "");
    window.resignKey();
    EXPECT_EQ(std::ranges::count(delegate.calls, "didClose"), 2);
}

} // namespace
} // namespace quillory::sim
