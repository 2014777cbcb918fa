#include "ui/main/MacroDetailHeaderMoreButton.h"

#include "core/ManualRunLoop.h"
#include "platform/sim/SimMenus.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

struct MoreButtonTest : ::testing::Test {
    ManualRunLoop loop;
    sim::SimMenus menus{loop};
    std::vector<std::string> calls;
    bool shortcuts = false;

    MacroDetailHeaderMoreButton button(bool withResize = true) {
        MacroDetailHeaderMoreButton made;
        if (withResize) made.onChangeShouldResizeWindows = [this](bool v) { calls.push_back(std::string("resize ") + (v ? "on" : "off")); };
        made.onChangeShouldConvertAllClicksToCoordinate = [this](bool v) { calls.push_back(std::string("convert ") + (v ? "on" : "off")); };
        made.onAddAction = [this](NewActionType t) { calls.push_back("add " + std::string(menuLabel(t))); };
        made.onRepeatMacro = [this] { calls.push_back("repeat"); };
        made.onExportMacro = [this] { calls.push_back("export"); };
        made.onCopyMacroURL = [this] { calls.push_back("copy"); };
        made.onDuplicateMacro = [this] { calls.push_back("duplicate"); };
        made.onDelete = [this] { calls.push_back("delete"); };
        made.menus = &menus;
        made.shortcutsToolInstalled = [this] { return shortcuts; };
        return made;
    }
    void choose(const MacroDetailHeaderMoreButton& more, std::string path) {
        menus.willChoose(std::move(path));
        more.showMenu({}, {});
    }
};

std::uint64_t flags(ModifierSet m) { return eventFlagsWithoutDeviceBits(m); }

TEST_F(MoreButtonTest, ItemsAndKeyEquivalents) {
    const auto menu = button().makeMenu();
    EXPECT_EQ(menu.title, "More");
    struct Row {
        std::string title, key;
        std::uint64_t mask;
    };
    const std::vector<Row> rows{
        {"Repeat Macro...", "\n", flags({Modifier::alt, Modifier::command})},
        {"", "", 0},
        {"Add Action", "", 0},
        {"Options", "", 0},
        {"", "", 0},
        {"Export Macro...", "e", flags({Modifier::shift, Modifier::command})},
        {"Copy Macro URL", "", 0},
        {"Duplicate Macro", "d", flags({Modifier::command})},
        {"Delete Macro", "\b", flags({Modifier::shift, Modifier::command})},
    };
    ASSERT_EQ(menu.items.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(menu.items[i].separator, rows[i].title.empty()) << i;
        EXPECT_EQ(menu.items[i].title, rows[i].title) << i;
        EXPECT_EQ(menu.items[i].key, rows[i].key) << i;
        EXPECT_EQ(menu.items[i].modifierMask, rows[i].mask) << i;
    }
    EXPECT_EQ(menu.items[2].submenuTitle, "Add action...");
}

TEST_F(MoreButtonTest, AddActionOffersTheShortcutItemOnlyWithTheTool) {
    const auto titles = [this] {
        std::vector<std::string> out;
        const auto menu = button().makeMenu();
        for (const auto& item : menu.items[2].submenu)
            if (!item.separator) out.push_back(item.title);
        return out;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"Type Text", "Paste Text", "Type Current Date", "Press Key",
                                                  "Click on Element...", "Wait", "Pause until Key Press",
                                                  "Run AppleScript", "Run Quillory Macro..."}));
    shortcuts = true;
    EXPECT_EQ(titles().size(), 10u);
    EXPECT_EQ(titles()[8], "Run Apple Shortcut...");
}

TEST_F(MoreButtonTest, ChoicesCallTheirCallbacks) {
    auto more = button();
    more.shouldConvertAllClicksToCoordinate = true;
    for (const auto* path : {"Repeat Macro...", "Add Action/Wait", "Add Action/Click on Element...", "Export Macro...",
                             "Copy Macro URL", "Duplicate Macro", "Delete Macro", "Options/Uses Only Coordinate Clicks",
                             "Options/Restores Original Window Size Before Coordinate Clicks"})
        choose(more, path);
    EXPECT_EQ(calls, (std::vector<std::string>{"repeat", "add Wait", "add Click on Element...", "export", "copy",
                                               "duplicate", "delete", "convert off", "resize on"}));
}

TEST_F(MoreButtonTest, ResizeOptionCannotBeChosenWithoutItsHandler) {
    auto more = button(false);
    more.shouldResizeWindowsBeforeActions = true;
    const auto menu = more.makeMenu();
    const auto& resize = menu.items[3].submenu[0];
    EXPECT_EQ(resize.state, platform::CheckState::on);
    EXPECT_FALSE(platform::isItemEnabled(resize, menu.items[3].submenuAutoenablesItems));
    choose(more, "Options/Restores Original Window Size Before Coordinate Clicks");
    EXPECT_TRUE(calls.empty());
}

TEST_F(MoreButtonTest, ClicksOpenTheMenuByModifiers) {
    const auto more = button();
    more.showMenu({}, {});
    ASSERT_EQ(menus.shown().size(), 1u);
    EXPECT_FALSE(menus.shown()[0].context);
    EXPECT_EQ(menus.shown()[0].location, (Point{0, more.height + 8}));
    more.showMenu({Modifier::control}, {});
    ASSERT_EQ(menus.shown().size(), 2u);
    EXPECT_TRUE(menus.shown()[1].context);
    for (const auto held : {Modifier::shift, Modifier::alt, Modifier::command, Modifier::capsLock})
        more.showMenu({held}, {});
    more.showMenu({Modifier::control, Modifier::shift}, {});
    EXPECT_EQ(menus.shown().size(), 2u);
    more.showContextMenu({});
    EXPECT_EQ(menus.shown().size(), 3u);
}

} // namespace
} // namespace quillory
