#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace quillory::sim {
namespace {

using platform::Path;

TEST(SimPanels, eachPanelTakesTheNextQueuedAnswerOnALaterTurn) {
    SimDesktop desk;
    SimWindow window(4);
    auto& panels = desk.panels();
    panels.willChoose(Path("/home/u/Desktop/Mine.quillory"));
    panels.willCancel();
    panels.willChoose(std::vector<Path>{"/a", "/b"});
    panels.willCancel();

    std::vector<std::optional<Path>> saved;
    std::vector<std::vector<Path>> opened;
    panels.beginSaveSheet(window, {.nameFieldStringValue = "Untitled.quillory", .allowedFileTypes = {"quillory"}},
                          [&](std::optional<Path> p) { saved.push_back(p); });
    panels.beginSaveSheet(window, {}, [&](std::optional<Path> p) { saved.push_back(p); });
    panels.beginOpenSheet(window, {.allowsMultipleSelection = true}, [&](std::vector<Path> p) { opened.push_back(p); });
    panels.beginOpenSheet(window, {.canChooseFiles = false, .canChooseDirectories = true},
                          [&](std::vector<Path> p) { opened.push_back(p); });
    EXPECT_TRUE(saved.empty());
    desk.loop().runUntilIdle();

    EXPECT_EQ(saved, (std::vector<std::optional<Path>>{Path("/home/u/Desktop/Mine.quillory"), std::nullopt}));
    EXPECT_EQ(opened, (std::vector<std::vector<Path>>{{"/a", "/b"}, {}}));
    ASSERT_EQ(panels.shown().size(), 4u);
    EXPECT_TRUE(panels.shown()[0].isSave());
    EXPECT_EQ(panels.shown()[0].window, 4);
    EXPECT_EQ(std::get<platform::SavePanelSpec>(panels.shown()[0].spec).nameFieldStringValue, "Untitled.quillory");
    EXPECT_FALSE(std::get<platform::OpenPanelSpec>(panels.shown()[3].spec).canChooseFiles);
}

TEST(SimPanels, aClickOutsideClosesOnlyTransientPopoversAndTellsEachOnce) {
    SimDesktop desk;
    auto& panels = desk.panels();
    auto transient = panels.showPopover({.contentSize = {364, 140}}, {{9, 19}, {2, 2}}, {3, "web"}, platform::RectEdge::minY);
    auto pinned = panels.showPopover({.transient = false}, {}, {3, std::nullopt}, platform::RectEdge::maxX);
    int closed = 0, pinnedClosed = 0;
    auto a = transient->onDidClose([&] { ++closed; });
    auto b = pinned->onDidClose([&] { ++pinnedClosed; });
    ASSERT_EQ(panels.popovers().size(), 2u);
    EXPECT_EQ(panels.popovers()[0]->view, (platform::ViewRef{3, "web"}));

    desk.user().clickOutside();
    EXPECT_TRUE(transient->isShown()); // the click is a task of its own
    desk.loop().runUntilIdle();
    EXPECT_FALSE(transient->isShown());
    EXPECT_TRUE(pinned->isShown());
    EXPECT_EQ(closed, 1);

    desk.user().clickOutside();
    transient->close();
    pinned->close();
    desk.loop().runUntilIdle();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(pinnedClosed, 1);
}

TEST(SimLoginItems, logsEveryCallAndStartsTheRegisteredLaunchersAtLogin) {
    SimDesktop desk;
    auto& items = desk.loginItems();
    std::vector<std::string> started;
    items.setLauncherStarter([&](std::string_view id) { started.emplace_back(id); });
    EXPECT_TRUE(items.setEnabled("com.quillory.QuilloryAutoLauncher", true));
    EXPECT_TRUE(items.setEnabled("other.launcher", true));
    EXPECT_TRUE(items.setEnabled("other.launcher", false));
    items.failNextCalls();
    EXPECT_FALSE(items.setEnabled("com.quillory.QuilloryAutoLauncher", false));
    EXPECT_TRUE(items.isEnabled("com.quillory.QuilloryAutoLauncher"));
    items.simulateLogin();
    EXPECT_EQ(started, std::vector<std::string>{"com.quillory.QuilloryAutoLauncher"});
    EXPECT_EQ(items.calls().size(), 4u);
    EXPECT_EQ(items.calls()[2], (LoginItemCall{"other.launcher", false}));
}

} // namespace
} // namespace quillory::sim
