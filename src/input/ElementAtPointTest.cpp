#include "input/ElementAtPoint.h"

#include "input/testing/AXTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace axtest::names;

class ElementAtPointTest : public ::testing::Test {
protected:
    SimDesktop desk;
    testing::RecordingLog log;
    std::optional<Rect> ownWindow;  // bottom-left
    std::vector<std::string> targets{"org.mozilla.firefox"};
    sim::SimApp notes = desk.installApp(axtest::runningApp("com.example.notes", "Notes"));
    sim::SimElement window = notes.addWindow("Doc", {{100, 100}, {800, 600}});
    sim::SimElement save = window.button("Save", {{120, 140}, {80, 24}});
    ElementAtPoint finder{{desk.accessibility(), desk.workspace(), desk.windowList(), desk.screens(), log,
                           [this] { return ownWindow; }, [this] { return targets; }}};
};

TEST_F(ElementAtPointTest, ownWindowIsSkippedOnlyWithTheFlag) {
    auto quillory = desk.installApp(axtest::runningApp("com.quillory.Quillory", "Quillory"));
    auto bar = quillory.addWindow("Recording", {{600, 0}, {240, 40}});
    ownWindow = Rect{{600, 860}, {240, 40}};
    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {700, 20}), std::nullopt);
    EXPECT_EQ(finder.elementAtPoint(std::nullopt, false, {700, 20}), bar.element());
    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {130, 150}), save.element());
    ownWindow.reset();
    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {700, 20}), bar.element());
}

TEST_F(ElementAtPointTest, oneApplicationOnlyIsAskedWhenGiven) {
    auto other = desk.installApp(axtest::runningApp("com.example.other", "Other"));
    auto front = other.addWindow("Front", {{100, 100}, {800, 600}});
    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {130, 150}), front.element());
    EXPECT_EQ(finder.elementAtPoint(notes.element(), true, {130, 150}), save.element());
}

// The hit-test of an enhanced target stops at a coarse group; the descent picks the smallest framed child.
TEST_F(ElementAtPointTest, enhancedTargetsDescendIntoTheSmallestChildHoldingThePoint) {
    auto firefox = desk.installApp(axtest::runningApp("org.mozilla.firefox", "Firefox"));
    auto browser = firefox.addWindow("Page", {{0, 100}, {1000, 700}});
    auto coarse = browser.group({{0, 100}, {1000, 700}});
    auto large = coarse.group({{0, 100}, {500, 500}});
    auto small = coarse.group({{10, 110}, {100, 100}});
    auto sameArea = coarse.group({{20, 120}, {100, 100}});
    auto unframed = small.child("AXStaticText");
    coarse.set("AXChildren", std::vector<AXElement>{});
    coarse.set("AXChildrenInNavigationOrder", std::vector<AXElement>{large, small, sameArea});
    (void)unframed;

    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {50, 150}), small.element());
    targets.clear();
    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {50, 150}), coarse.element());
}

TEST_F(ElementAtPointTest, deepestElementStopsAtItsDepth) {
    sim::SimElement current = window;
    std::vector<AXElement> chain;
    for (int i = 0; i < 35; ++i) {
        current = current.group({{100, 100}, {800.0 - i, 600}});
        chain.push_back(current);
    }
    auto& tree = desk.accessibility();
    EXPECT_EQ(AXUIElement::deepestElement(tree, window, 30, {500, 300}), chain[29]);
    EXPECT_EQ(AXUIElement::deepestElement(tree, window, 0, {500, 300}), window.element());
    EXPECT_EQ(AXUIElement::deepestElement(tree, window, 30, {5, 5}), window.element());
}

// What GTK's hit test answers: a page tab's page for the tab's point, the notebook itself for a control of the page
// shown, the tree view itself for a column header.
TEST_F(ElementAtPointTest, aToolkitsHitIsSettledOnTheElementUnderThePoint) {
    auto& tree = desk.accessibility();
    auto tabs = window.child("AXTabGroup", {{100, 300}, {400, 200}});
    auto general = tabs.child("AXRadioButton", {{110, 300}, {60, 30}});
    auto options = tabs.child("AXRadioButton", {{180, 300}, {60, 30}});
    auto hiddenPage = general.child("AXGroup");
    hiddenPage.child("AXButton").set("AXTitle", std::string("Reset"));
    auto shownPage = options.group({{100, 335}, {400, 160}});
    shownPage.button("Defaults", {{110, 340}, {80, 24}});
    auto apply = shownPage.button("Apply", {{200, 340}, {80, 24}});
    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {220, 350}), apply.element());
    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {450, 450}), shownPage.element()) << "the page's empty part";
    EXPECT_EQ(AXUIElement::settledHit(tree, shownPage, {200, 310}), options.element());
    EXPECT_EQ(AXUIElement::settledHit(tree, hiddenPage, {130, 310}), general.element());

    auto table = window.child("AXTable", {{520, 300}, {200, 100}});
    table.child("AXButton", {{520, 300}, {100, 20}});
    auto size = table.child("AXButton", {{620, 300}, {100, 20}});
    table.child("AXCell", {{520, 320}, {100, 20}});
    EXPECT_EQ(AXUIElement::settledHit(tree, table, {640, 310}), size.element());
    EXPECT_EQ(AXUIElement::settledHit(tree, table, {700, 390}), table.element()) << "below the rows";
    EXPECT_EQ(AXUIElement::settledHit(tree, save, {130, 150}), save.element());
    EXPECT_EQ(AXUIElement::settledHit(tree, save, {5, 5}), save.element()) << "nothing above holds the point";
}

TEST_F(ElementAtPointTest, failedQueryFallsBackToTheFrontWindowAtThePoint) {
    desk.accessibility().failElementAtPosition(AXError::cannotComplete);
    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {130, 150}), window.element());
    EXPECT_TRUE(log.lines.empty());

    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {5, 850.5}), std::nullopt);
    desk.windowList().failWindowList();
    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {130, 150}), std::nullopt);
    desk.windowList().failWindowList(false);
    window.fail("AXFrame", AXError::cannotComplete);
    EXPECT_EQ(finder.elementAtPoint(std::nullopt, true, {130, 150}), std::nullopt);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error finding window containing point: (5.0, 850.5)",
                                                   "Error finding window containing point: (130.0, 150.0)",
                                                   "Error getting element under cursor: cannotComplete"}));
    EXPECT_TRUE(log.echoedLines.empty());
}

TEST_F(ElementAtPointTest, systemWideElementIsMadeOnce) {
    EXPECT_EQ(finder.systemWideElement(), desk.accessibility().systemWide());
    EXPECT_EQ(finder.systemWideElement(), finder.systemWideElement());
}

} // namespace
} // namespace quillory
