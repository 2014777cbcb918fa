#include "actions/DockItemClickAction.h"
#include "actions/MenuBarItemSelectAction.h"
#include "actions/MenuItemClickAction.h"
#include "runner/testing/RunnerTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

using ::testing::ElementsAre;
using platform::SynthType;

class MenuStepsTest : public RunnerTest {
protected:
    // Notes' menu bar holds "Format"; its menu drops down below it once the title is clicked.
    MenuStepsTest() {
        notes().addWindow("Doc", {{0, 100}, {800, 600}});
        title = notes().menuBar().child("AXMenuBarItem", {{10, 0}, {60, 25}});
        title.set("AXTitle", std::string("Format"));
        menu = notes().addAppLevelElement("AXMenu", {});
        menu.set("AXRole", std::string("AXMenu"));
        bold = menu.child("AXMenuItem", {{10, 25}, {200, 20}});
        bold.set("AXTitle", std::string("Bold"));
        italic = menu.child("AXMenuItem", {{10, 45}, {200, 20}});
        italic.set("AXTitle", std::string("Italic"));
        title.on("click", [this] { menu.set("AXFrame", Rect{{10, 25}, {200, 40}}); });
    }
    sim::SimApp notes() { return desk.app("com.example.notes"); }
    std::shared_ptr<MenuBarItemSelectAction> select(std::vector<std::string> path) {
        return std::make_shared<MenuBarItemSelectAction>(TopLevelMenuBarItemHandle{AttributeIdentifier{"AXTitle", "Format"}, false},
                                                         std::move(path), MenuItemClickTargetStrategy::exactMatch,
                                                         ModifierSet{}, 0, notesApp());
    }
    std::vector<platform::AXElement> pressed() {
        std::vector<platform::AXElement> elements;
        for (auto& c : notes().clicks())
            if (platform::isMouseDownEvent(c.type)) elements.push_back(c.element);
        return elements;
    }
    std::string run(std::shared_ptr<Action> step) {
        runner.run(makeMacro({std::move(step)}), false, 1, false);
        loop().advance(10s);
        return alerts.shown().empty() ? "" : alerts.shown().back().spec.informativeText;
    }
    sim::SimElement title{desk.accessibility(), 0, {}}, menu{desk.accessibility(), 0, {}}, bold{desk.accessibility(), 0, {}},
        italic{desk.accessibility(), 0, {}};
};

TEST_F(MenuStepsTest, aMissingMiddleLevelIsSkippedAndTheLastItemClicked) {
    EXPECT_EQ(run(select({"Font", "Italic"})), "");
    EXPECT_THAT(pressed(), ElementsAre(title.element(), italic.element()));
}

TEST_F(MenuStepsTest, aMissingLastLevelFailsWithoutClickingAnItem) {
    for (auto path : {std::vector<std::string>{"Bold", "Underline"}, std::vector<std::string>{"Gone"}}) {
        EXPECT_THAT(run(select(path)), ::testing::HasSubstr("couldn't find the menu item."));
    }
    EXPECT_THAT(pressed(), ElementsAre(title.element(), title.element()));
}

TEST_F(MenuStepsTest, aMenuThatNeverOpensIsClickedTwiceMoreAndLookedFor11Times) {
    // A title that opens nothing.
    auto quiet = notes().menuBar().child("AXMenuBarItem", {{100, 0}, {60, 25}});
    quiet.set("AXTitle", std::string("View"));
    auto viewStep = std::make_shared<MenuBarItemSelectAction>(
        TopLevelMenuBarItemHandle{AttributeIdentifier{"AXTitle", "View"}, false}, std::vector<std::string>{"Bold"},
        MenuItemClickTargetStrategy::exactMatch, ModifierSet{}, 0, notesApp());
    EXPECT_THAT(run(viewStep), ::testing::HasSubstr("couldn't find the menu."));
    EXPECT_THAT(pressed(), ElementsAre(quiet.element(), quiet.element(), quiet.element()));
}

TEST_F(MenuStepsTest, aToggleWordLastTitleAcceptsEitherWord) {
    auto mute = menu.child("AXMenuItem", {{10, 65}, {200, 20}});
    mute.set("AXTitle", std::string("Unmute Tab"));
    title.on("click", [this] { menu.set("AXFrame", Rect{{10, 25}, {200, 60}}); });
    auto step = select({"Mute Tab"});
    step->setClickTargetStrategy(MenuItemClickTargetStrategy::toggleableWordSuffix);
    EXPECT_EQ(run(step), "");
    EXPECT_THAT(pressed(), ElementsAre(title.element(), mute.element()));
}

TEST_F(MenuStepsTest, aTwoLevelPathHoversTheFirstItemAndClicksOnlyTheSecond) {
    // A context menu already open under the pointer.
    menu.set("AXFrame", Rect{{10, 25}, {200, 40}});
    desk.model().pointer = {20, 20};
    auto step = std::make_shared<MenuItemClickAction>(std::vector<std::string>{"Bold", "Italic"}, 0, 2, ModifierSet{}, 0,
                                                      notesApp());
    runner.executeMenuItemClickAction(*step);
    loop().advance(3s);
    std::vector<std::pair<SynthType, std::int64_t>> kinds;
    for (auto& e : posted()) kinds.push_back({e.event.type, e.event.clickState});
    EXPECT_THAT(kinds, ElementsAre(std::pair{SynthType::mouseMoved, std::int64_t{1}}, std::pair{SynthType::mouseMoved, std::int64_t{1}},
                                   std::pair{SynthType::leftDown, std::int64_t{2}}, std::pair{SynthType::leftUp, std::int64_t{2}},
                                   std::pair{SynthType::flagsChanged, std::int64_t{0}}));
    // Moved at 10 ms, 100 ms and 500 ms later onto the second item, 100 ms more before the click.
    EXPECT_THAT(postedTimes(), ElementsAre(10, 620, 730, 740, 750));
    EXPECT_THAT(pressed(), ElementsAre(italic.element()));
}

TEST_F(MenuStepsTest, anItemStepWaitsForAMenuTheToolkitMapsAfterTheClickThatOpenedIt) {
    desk.model().pointer = {20, 20};
    auto step = std::make_shared<MenuItemClickAction>(std::vector<std::string>{"Italic"}, 0, 1, ModifierSet{}, 0, notesApp());
    loop().postAfter(300ms, [this] { menu.set("AXFrame", Rect{{10, 25}, {200, 40}}); });
    runner.executeMenuItemClickAction(*step);
    loop().advance(3s);
    EXPECT_THAT(pressed(), ElementsAre(italic.element()));
}

class DockStepTest : public RunnerTest {
protected:
    DockStepTest() {
        list = desk.dockList();
        list.set("AXFrame", Rect{{0, 600}, {1440, 300}});
        // The opened stack lies inside the item here, so that the simulated hit test reaches its images.
        downloads = list.child("AXDockItem", {{600, 600}, {300, 300}});
        downloads.set("AXTitle", std::string("Downloads"));
        auto stack = downloads.group({{600, 600}, {300, 100}});
        report = stack.child("AXImage", {{620, 620}, {60, 60}});
        report.set("AXDescription", std::string("report.pdf"));
        stack.child("AXImage", {{700, 620}, {60, 60}}).set("AXTitle", std::string("notes.txt"));
    }
    std::shared_ptr<DockItemClickAction> dockStep(std::vector<std::string> path) {
        auto step = std::make_shared<DockItemClickAction>();
        step->setDockItemPath(std::move(path));
        return step;
    }
    std::vector<platform::AXElement> dockPresses() {
        std::vector<platform::AXElement> elements;
        for (auto& c : desk.app("com.apple.dock").clicks())
            if (platform::isMouseDownEvent(c.type)) elements.push_back(c.element);
        return elements;
    }
    sim::SimElement list{desk.accessibility(), 0, {}}, downloads{desk.accessibility(), 0, {}}, report{desk.accessibility(), 0, {}};
};

TEST_F(DockStepTest, aFolderItemIsOpenedAndTheNestedItemClickedHalfASecondLater) {
    auto done = runner.clickDockItem(*dockStep({"Downloads", "report.pdf"}));
    loop().advance(2s);
    EXPECT_TRUE(done.isFulfilled());
    EXPECT_THAT(dockPresses(), ElementsAre(downloads.element(), report.element()));
    EXPECT_THAT(postedTimes(), ElementsAre(0, 10, 20, 530, 540, 550));
}

TEST_F(DockStepTest, aHiddenDockIsRevealedFirst) {
    desk.setDockPreferences({.autohide = platform::PlistValue(std::int64_t{1}), .orientation = platform::PlistValue("bottom")});
    runner.clickDockItem(*dockStep({"Downloads"}));
    loop().advance(2s);
    ASSERT_FALSE(posted().empty());
    EXPECT_EQ(posted().front().event.type, SynthType::mouseMoved);
    EXPECT_EQ(posted().front().event.location, (Point{720, 899}));
    EXPECT_EQ(postedTimes()[1], 510);
}

TEST_F(DockStepTest, failuresNameWhatWasMissing) {
    struct Case {
        std::vector<std::string> path;
        std::string message;
    } cases[] = {
        {{"Trash"}, "couldn't find a Dock item named Trash."},
        // Matched by description only, never by title.
        {{"Downloads", "notes.txt"}, "couldn't find the nested dock item notes.txt."},
    };
    for (auto& c : cases) {
        auto done = runner.clickDockItem(*dockStep(c.path));
        loop().advance(2s);
        ASSERT_TRUE(done.isRejected());
        EXPECT_EQ(done.failure()->as<UnresolvableError>()->message, c.message);
    }
}

} // namespace
} // namespace quillory::testing
