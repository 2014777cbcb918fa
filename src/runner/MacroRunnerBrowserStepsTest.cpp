#include "actions/BrowserClickAction.h"
#include "actions/BrowserMenuItemClickAction.h"
#include "runner/testing/RunnerTesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

using ::testing::ElementsAre;
using platform::SynthType;

BrowserElementHandlePtr handle(std::string node, std::string text) {
    return BrowserElementHandle::make({.nodeName = std::move(node), .textContent = std::move(text)});
}

ClickPointResponse clickPoint(Point p) { return ClickPointResponse{{}, ClickPointResponseType{ClickPointResponseType::ClickPoint{p}}}; }

class BrowserStepsTest : public RunnerTest {
protected:
    // Chrome with one window whose last group holds the page at (100, 150).
    BrowserStepsTest() {
        desk.installApp({.bundleId = "com.google.Chrome", .name = "Google Chrome", .running = true});
        auto window = chrome().addWindow("Page", {{50, 50}, {1200, 800}});
        window.child("AXToolbar", {{50, 50}, {1200, 100}});
        page = window.group({{50, 150}, {1200, 700}}).child("AXWebArea", {{100, 150}, {1150, 700}});
        page.set("AXRole", std::string("AXWebArea"));
    }
    sim::SimApp chrome() { return desk.app("com.google.Chrome"); }
    std::shared_ptr<BrowserClickAction> browserClick(std::int64_t clicks = 1) {
        return std::make_shared<BrowserClickAction>(ExtensionSupportedBrowser::chrome, boost::urls::url("https://example.com/list"),
                                                    std::nullopt, handle("BUTTON", "Save"), 0, clicks, ModifierSet{}, 0,
                                                    Point{4, 5}, nullptr, std::nullopt, std::nullopt, Point{10, 20},
                                                    Size{1200, 800}, Point{110, 220}, std::nullopt,
                                                    BrowserClickTargetStrategy::element(), std::nullopt);
    }
    std::vector<Point> chromeClicks() {
        std::vector<Point> points;
        for (auto& c : chrome().clicks())
            if (platform::isMouseDownEvent(c.type)) points.push_back(c.location);
        return points;
    }
    sim::SimElement page{desk.accessibility(), 0, {}};
};

TEST_F(BrowserStepsTest, aClickPointIsClickedOnTheScreenAndAPerformedClickPostsNothing) {
    browser.clickAnswer = clickPoint({30, 40});
    auto done = runner.performBrowserClick(browserClick(2), nullptr, std::nullopt);
    loop().advance(1s);
    ASSERT_TRUE(done.isFulfilled());
    EXPECT_THAT(chromeClicks(), ElementsAre(Point{130, 190}, Point{130, 190}));
    std::vector<std::int64_t> states;
    for (auto& c : chrome().clicks()) states.push_back(c.clickState);
    EXPECT_THAT(states, ElementsAre(1, 1, 2, 2));

    desk.eventPoster().clearPostedEvents();
    browser.clickAnswer = ClickPointResponse{{}, ClickPointResponseType{ClickPointResponseType::ClickPerformed{}}};
    auto performed = runner.performBrowserClick(browserClick(), nullptr, std::nullopt);
    loop().advance(1s);
    EXPECT_TRUE(performed.isFulfilled());
    EXPECT_TRUE(posted().empty());
}

TEST_F(BrowserStepsTest, aSlowAnswerIsNudgedAtHalfASecondAndAFastFailureNever) {
    auto slow = runner.performBrowserClick(browserClick(), nullptr, std::nullopt);
    loop().advance(600ms);
    ASSERT_EQ(mouseMoves(), 1u);
    EXPECT_EQ(posted().front().event.location, (Point{60, 70})); // the window's origin plus the recorded point
    browser.clickRequests.back().resolver.fulfill(clickPoint({0, 0}));
    loop().advance(1s);
    EXPECT_TRUE(slow.isFulfilled());
    EXPECT_THAT(chromeClicks(), ElementsAre(Point{100, 150}));

    desk.eventPoster().clearPostedEvents();
    auto failing = runner.performBrowserClick(browserClick(), nullptr, std::nullopt);
    loop().advance(100ms);
    browser.clickRequests.back().resolver.reject(
        Failure::of(BrowserRequestError{0, BrowserRequestErrorType::cannotUniquelyIdentifyNeighboringElement}));
    loop().advance(1s);
    ASSERT_TRUE(failing.isRejected());
    EXPECT_EQ(failing.failure()->as<UnresolvableError>()->message, "couldn't uniquely identify the element.");
    EXPECT_EQ(mouseMoves(), 0u);
}

TEST_F(BrowserStepsTest, requestFailuresMapToTheirMessages) {
    struct Case {
        BrowserRequestErrorType type;
        bool sibling;
        std::string message;
    } cases[] = {
        {BrowserRequestErrorType::requestNotAcked, false,
         "the Chrome Extension doesn't seem to be working - double check that its installed and then try running this macro again."},
        {BrowserRequestErrorType::requestNotAcked, true,
         "the Chrome Extension was disconnected. Refresh the page in Chrome and run this macro again."},
        {BrowserRequestErrorType::noMatchingNodesFound, true, "couldn't find that element in the browser."},
    };
    for (auto& c : cases) {
        auto step = browserClick();
        Promise<void> done = Promise<void>::fulfilled();
        if (c.sibling) {
            step->setNestedActions(ActionList{});
            browser.siblingFailure = Failure::of(BrowserRequestError{0, c.type});
            done = runner.executeBrowserClickAction(step, std::nullopt);
        } else {
            done = runner.performBrowserClick(step, nullptr, std::nullopt);
            loop().advance(10ms);
            browser.clickRequests.back().resolver.reject(Failure::of(BrowserRequestError{0, c.type}));
        }
        loop().advance(1s);
        ASSERT_TRUE(done.isRejected());
        EXPECT_EQ(done.failure()->as<UnresolvableError>()->message, c.message);
    }
}

TEST_F(BrowserStepsTest, aListClickOverFiveItemsRunsTheNestedStepsAfterEachKeptItem) {
    for (int i = 0; i < 5; ++i) browser.siblings.push_back(handle("LI", "item " + std::to_string(i)));
    browser.clickAnswer = clickPoint({10, 10});
    auto step = browserClick();
    step->setNestedActions(ActionList{typed("x", chromeApp()), typed("y", chromeApp())});
    step->setNumPrefixItemsToSkip(1);
    step->setNumSuffixItemsToSkip(1);
    auto macro = makeMacro({key(KeyboardKey::tab, {}, {}, chromeApp()), step});
    std::vector<std::vector<std::size_t>> paths;
    auto sub = runner.currentActionIndexPath.publisher().subscribe([&](const auto& path) { paths.push_back(path); });
    runner.run(macro, false, 1, false);
    loop().advance(30s);
    EXPECT_TRUE(alerts.shown().empty()) << alerts.shown().front().spec.informativeText;
    std::vector<std::optional<std::int64_t>> hints;
    for (auto& r : browser.clickRequests) hints.push_back(r.nodeIndexHint);
    EXPECT_THAT(hints, ElementsAre(1, 2, 3));
    EXPECT_EQ(chrome().typedText(), "xyxyxy");
    for (auto& path : paths) {
        if (!path.empty()) {
            EXPECT_NE(macro->actionAtIndexPath(path), nullptr) << path.size();
        }
    }
}

} // namespace
} // namespace quillory::testing

namespace quillory::testing {
namespace {

TEST_F(BrowserStepsTest, aSelectMenuIsFoundUnderTheFocusedSelectAndItsOptionClicked) {
    // The page's focused select at (20, 30, 100, 20) in the viewport: on screen its centre is (170, 190).
    browser.selectBounds = ElementBoundsResponse{{}, Rect{{20, 30}, {100, 20}}};
    auto menu = chrome().addAppLevelElement("AXMenu", {{120, 180}, {100, 40}});
    menu.set("AXRole", std::string("AXMenu"));
    auto first = menu.child("AXMenuItem", {{120, 180}, {100, 20}});
    first.set("AXTitle", std::string("One"));
    auto second = menu.child("AXMenuItem", {{120, 200}, {100, 20}});
    second.set("AXTitle", std::string("Two"));
    desk.model().pointer = {900, 700};
    auto step = std::make_shared<BrowserMenuItemClickAction>();
    step->setMenuItemPath({"Two"});
    auto done = runner.executeBrowserMenuItemClickAction(*step);
    loop().advance(2s);
    EXPECT_TRUE(done.isFulfilled());
    std::vector<platform::AXElement> pressed;
    for (auto& c : chrome().clicks())
        if (platform::isMouseDownEvent(c.type)) pressed.push_back(c.element);
    EXPECT_THAT(pressed, ElementsAre(second.element()));

    browser.selectBounds.reset();
    desk.model().pointer = {900, 700};
    auto missing = runner.executeBrowserMenuItemClickAction(*step);
    loop().advance(2s);
    ASSERT_TRUE(missing.isRejected());
    EXPECT_EQ(missing.failure()->as<UnresolvableError>()->message, "couldn't find an open dropdown menu.");
}

} // namespace
} // namespace quillory::testing
