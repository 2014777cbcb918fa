#include "platform/sim/SimMenus.h"

#include "core/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace quillory::sim {
namespace {

using platform::Menu;
using platform::MenuItem;

// Every chosen item reports the number it carries as its represented object.
struct Chooser {
    std::vector<int> chosen;
    MenuItem item(std::string title, int value) {
        return {.id = title, .title = title, .representedObject = value,
                .onSelect = [this](const MenuItem& sender) { chosen.push_back(std::any_cast<int>(sender.representedObject)); }};
    }
};

Menu alternatives(Chooser& c) {
    MenuItem addAction{.id = "add", .title = "Add Action", .submenu = {c.item("Wait", 2), c.item("Copy/Paste", 3)}};
    MenuItem options{.id = "options", .title = "Options", .submenu = {c.item("Off", 4)}, .submenuAutoenablesItems = false};
    options.submenu[0].enabled = false;
    auto ghost = c.item("Ghost", 5);
    ghost.hidden = true;
    return {.title = "Alternatives",
            .items = {c.item("First", 1), {.separator = true}, addAction, options, ghost, {.id = "bare", .title = "Bare"}}};
}

TEST(SimMenus, playsTheQueuedChoiceByTitlePathBeforePopUpReturns) {
    struct Case {
        const char* path;
        std::optional<int> chosen; // none: the choice is refused and nothing runs
    };
    const Case cases[] = {
        {"First", 1},
        {"Alternatives/First", 1},     // the menu's own title may lead
        {"Add Action/Wait", 2},
        {"Add Action/Copy/Paste", 3},  // a title with a slash of its own
        {"Options/Off", std::nullopt}, // disabled in a menu that does not enable its items itself
        {"Ghost", std::nullopt},       // hidden
        {"Add Action", std::nullopt},  // opens a submenu, is not chosen
        {"Bare", std::nullopt},        // does nothing, so the menu disabled it
        {"Nowhere", std::nullopt},
    };
    for (const auto& c : cases) {
        ManualRunLoop loop;
        SimMenus menus(loop);
        Chooser chooser;
        menus.willChoose(c.path);
        menus.popUp(alternatives(chooser), "First", {3, 4}, {.windowNumber = 7, .nodeId = "webView"});
        EXPECT_EQ(chooser.chosen, c.chosen ? std::vector{*c.chosen} : std::vector<int>{}) << c.path;
        ASSERT_EQ(menus.shown().size(), 1u);
        const auto& shown = menus.shown()[0];
        EXPECT_EQ(shown.chosen.has_value(), c.chosen.has_value()) << c.path;
        EXPECT_EQ(shown.refused.has_value(), !c.chosen.has_value()) << c.path;
        EXPECT_EQ(shown.location, (Point{3, 4}));
        EXPECT_EQ(shown.view, (platform::ViewRef{7, "webView"}));
        EXPECT_EQ(shown.positioningItemId, "First");
        EXPECT_FALSE(loop.isTracking());
    }
}

TEST(SimMenus, dismissesWhenToldOrWithNothingQueuedAndTakesChoicesOldestFirst) {
    ManualRunLoop loop;
    SimMenus menus(loop);
    Chooser chooser;
    menus.willDismiss();
    menus.willChoose("Add Action/Wait");
    menus.popUp(alternatives(chooser), std::nullopt, {}, {});
    menus.popUpContextMenu(alternatives(chooser), {.location = {50, 60}}, {.windowNumber = 2});
    menus.popUp(alternatives(chooser), std::nullopt, {}, {});
    EXPECT_EQ(chooser.chosen, std::vector{2});
    ASSERT_EQ(menus.shown().size(), 3u);
    EXPECT_FALSE(menus.shown()[0].chosen);
    EXPECT_FALSE(menus.shown()[0].refused);
    EXPECT_EQ(menus.shown()[1].chosen, "Add Action/Wait");
    EXPECT_TRUE(menus.shown()[1].context);
    EXPECT_EQ(menus.shown()[1].location, (Point{50, 60}));
    EXPECT_FALSE(menus.shown()[2].chosen);
}

TEST(SimMenus, aHandlerMayPopUpAnotherMenuAndTrackingEndsWithTheOuterOne) {
    ManualRunLoop loop;
    SimMenus menus(loop);
    Chooser chooser;
    bool trackingInHandler = true;
    MenuItem outer{.title = "Outer", .onSelect = [&](const MenuItem&) {
                       trackingInHandler = loop.isTracking();
                       menus.popUp(alternatives(chooser), std::nullopt, {}, {});
                   }};
    menus.willChoose("Outer");
    menus.willChoose("First");
    menus.popUp({.items = {outer}}, std::nullopt, {}, {});
    // The handler runs once the menu has closed, as a chosen item's action does.
    EXPECT_FALSE(trackingInHandler);
    EXPECT_EQ(chooser.chosen, std::vector{1});
    EXPECT_FALSE(loop.isTracking());
}

TEST(SimMenus, anOpenStatusMenuHoldsDefaultModeTimersUntilItCloses) {
    ManualRunLoop loop;
    SimMenus menus(loop);
    auto item = menus.createStatusItem();
    item->setImage("menu-bar-icon");
    item->setMenu({.items = {{.id = "quit", .title = "Quit", .onSelect = [](const MenuItem&) {}}}});
    int opened = 0, ticks = 0;
    auto subscription = item->onMenuWillOpen([&] { ++opened; });
    loop.postAfter(1s, [&] { ++ticks; }, TimerMode::defaultOnly);

    menus.openStatusMenu();
    EXPECT_EQ(opened, 0) << "opening is user input, on a turn of its own";
    loop.runUntilIdle();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(menus.isStatusMenuOpen());
    loop.advance(3s);
    EXPECT_EQ(ticks, 0);

    menus.closeStatusMenu();
    loop.advance(1ms);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(menus.isStatusMenuOpen());
    EXPECT_EQ(menus.statusItem()->image(), "menu-bar-icon");
}

TEST(SimMenus, choosingAStatusMenuItemOpensTheMenuClosesItAndRunsTheHandler) {
    ManualRunLoop loop;
    SimMenus menus(loop);
    auto item = menus.createStatusItem();
    std::vector<std::string> log;
    auto logger = [&](const MenuItem& sender) { log.push_back(sender.title + (loop.isTracking() ? " tracking" : "")); };
    item->setMenu({.autoenablesItems = false,
                   .items = {{.id = "undo", .title = "Undo", .onSelect = logger},
                             {.id = "runLast", .title = "Run Last", .enabled = false, .onSelect = logger},
                             {.id = "news", .title = "Newsletter", .hidden = true, .onSelect = logger},
                             {.id = "more", .title = "More", .submenu = {{.id = "help", .title = "Help", .onSelect = logger}}}}});
    // The program refreshes titles as the menu opens; the choice sees the refreshed item.
    auto subscription = item->onMenuWillOpen([&] {
        log.push_back("will open");
        item->updateItem("undo", [](MenuItem& undo) { undo.title = "Undo Typing"; });
        item->updateItem("runLast", [](MenuItem& runLast) { runLast.enabled = true; });
    });

    EXPECT_FALSE(menus.chooseStatusMenuItem("runLast")) << "disabled";
    EXPECT_FALSE(menus.chooseStatusMenuItem("news")) << "hidden";
    EXPECT_FALSE(menus.chooseStatusMenuItem("more")) << "opens a submenu";
    EXPECT_FALSE(menus.chooseStatusMenuItem("nothing"));
    ASSERT_TRUE(menus.chooseStatusMenuItem("undo"));
    ASSERT_TRUE(menus.chooseStatusMenuItem("help"));
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"will open", "Undo Typing", "will open", "Help"}));
    EXPECT_FALSE(loop.isTracking());
    EXPECT_TRUE(menus.chooseStatusMenuItem("runLast"));
    EXPECT_FALSE(item->updateItem("nothing", [](MenuItem&) {}));
}

TEST(SimMenus, theNewestStatusItemStillHeldIsTheOneTheUserClicks) {
    ManualRunLoop loop;
    SimMenus menus(loop);
    auto first = menus.createStatusItem();
    int firstOpened = 0;
    auto subscription = first->onMenuWillOpen([&] { ++firstOpened; });
    auto second = menus.createStatusItem();
    EXPECT_EQ(menus.statusItem(), second);
    second.reset();
    EXPECT_EQ(menus.statusItem(), first);
    menus.openStatusMenu();
    loop.runUntilIdle();
    EXPECT_EQ(firstOpened, 1);
    menus.closeStatusMenu();
    first.reset();
    subscription.cancel(); // after its item went away
    menus.openStatusMenu();
    loop.runUntilIdle();
    EXPECT_FALSE(menus.isStatusMenuOpen());
    EXPECT_FALSE(loop.isTracking());
}

TEST(MenuItems, autoenablingMenusEnableExactlyTheItemsThatDoSomething) {
    const MenuItem handler{.enabled = false, .onSelect = [](const MenuItem&) {}};
    const MenuItem submenu{.submenu = {MenuItem{}}};
    const MenuItem bare{};
    const MenuItem separator{.separator = true};
    EXPECT_TRUE(platform::isItemEnabled(handler, true));
    EXPECT_TRUE(platform::isItemEnabled(submenu, true));
    EXPECT_FALSE(platform::isItemEnabled(bare, true));
    EXPECT_FALSE(platform::isItemEnabled(handler, false));
    EXPECT_TRUE(platform::isItemEnabled(bare, false));
    EXPECT_FALSE(platform::isItemEnabled(separator, false));
}

TEST(SimMenus, mainMenuItemsAreChosenByTitlePath) {
    ManualRunLoop loop;
    SimMenus menus(loop);
    Chooser chooser;
    EXPECT_FALSE(menus.chooseMainMenuItem("Edit/Undo"));
    menus.setMainMenu({.items = {{.title = "Edit", .submenu = {chooser.item("Undo", 9)}}}});
    EXPECT_TRUE(menus.chooseMainMenuItem("Edit/Undo"));
    EXPECT_FALSE(menus.chooseMainMenuItem("Edit/Redo"));
    EXPECT_EQ(chooser.chosen, std::vector{9});
}

} // namespace
} // namespace quillory::sim
