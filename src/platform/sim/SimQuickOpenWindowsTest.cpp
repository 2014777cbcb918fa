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
    std::optional<ViewNode> rowView(const QuickOpenItem& item) override {
        auto name = std::any_cast<std::string>(item);
        if (name == "Hidden") return std::nullopt;
        ViewNode row{.kind = ViewKind::text};
        row.attrs.text = name;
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

TEST(SimQuickOpenWindows, showingListsTheEmptyQueryAndTypingAsksAgainForEveryCharacter) {
    NamesDelegate delegate;
    SimQuickOpenWindows windows;
    windows.create({.resultCount = 5}, delegate);
    auto& window = *windows.last();
    window.show();
    // Rows without a view are left out and do not count towards the five.
    EXPECT_THAT(rowTexts(window), testing::ElementsAre("Send report", "Sort mail", "Save draft", "Scan", "Sync"));
    window.type("Sé");
    EXPECT_THAT(delegate.calls, testing::ElementsAre("matches()", "matches(S)", "matches(Sé)"));
    EXPECT_TRUE(window.rows().empty());
}

TEST(SimQuickOpenWindows, choosingClosesTheWindowBeforeTheItemIsReported) {
    NamesDelegate delegate;
    SimQuickOpenWindows windows;
    windows.create({}, delegate);
    auto& window = *windows.last();
    window.show();
    window.type("Sa");
    delegate.calls.clear();
    EXPECT_FALSE(window.choose(3));
    EXPECT_TRUE(window.choose(0, true));
    EXPECT_THAT(delegate.calls, testing::ElementsAre("didClose", "chosen(Save draft, flag)"));
    EXPECT_FALSE(window.isVisible());
}

TEST(SimQuickOpenWindows, escapeAndFocusLossCloseOnceAndShowingAgainStartsFromAnEmptyField) {
    NamesDelegate delegate;
    SimQuickOpenWindows windows;
    windows.create({}, delegate);
    auto& window = *windows.last();
    window.show();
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
