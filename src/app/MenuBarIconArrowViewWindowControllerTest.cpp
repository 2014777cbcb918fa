#include "app/MenuBarIconArrowViewWindowController.h"

#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillory {
namespace {

using namespace std::chrono_literals;

class MenuBarArrow : public ::testing::Test {
protected:
    std::unique_ptr<MenuBarIconArrowViewWindowController> makeArrow() {
        return std::make_unique<MenuBarIconArrowViewWindowController>(MenuBarIconArrowViewWindowController::Services{
            .shell = desk.shell(),
            .accessibility = desk.accessibility(),
            .workspace = desk.workspace(),
            .screens = desk.screens(),
            .bundle = desk.bundle(),
            .mainQueue = desk.loop(),
            .ownProcess = own.pid(),
        });
    }
    // The tray as the accessibility tree shows it: an extras menu bar on the program's own application element.
    sim::SimElement addExtrasMenuBar() {
        sim::SimElement application(desk.accessibility(), own.index(), own.element());
        auto extras = own.addAppLevelElement("AXMenuBar", {{0, 0}, {1440, 25}});
        application.set("AXExtrasMenuBar", extras.element());
        return extras;
    }
    sim::SimWindow& windowOf(const MenuBarIconArrowViewWindowController& arrow) {
        return *desk.windows().window(arrow.window()->windowNumber());
    }
    int visibleArrows() {
        int n = 0;
        for (const auto& w : desk.windows().all())
            if (w->isVisible() && w->frame().size == MenuBarIconArrowViewWindowController::windowSize) ++n;
        return n;
    }

    sim::SimDesktop desk;
    sim::SimApp own = desk.installApp({.bundleId = desk.bundle().bundleIdentifier(),
                                       .name = "Quillory",
                                       .policy = platform::ActivationPolicy::accessory,
                                       .running = true});
};

TEST_F(MenuBarArrow, aTransparentUntitledWindowAboveFloatingWindowsThatNeverTakesTheKeyboard) {
    auto arrow = makeArrow();
    const auto s = windowOf(*arrow).settings();
    EXPECT_EQ(s.contentRect.size, (Size{50, 110}));
    EXPECT_EQ(s.style, platform::style::fullSizeContentView);
    EXPECT_EQ(s.level, 8);
    EXPECT_FALSE(s.opaque);
    EXPECT_EQ(s.background, "clear");
    EXPECT_EQ(s.title, "");
    EXPECT_FALSE(windowOf(*arrow).canBecomeKey());
}

TEST_F(MenuBarArrow, aLookUpThatFailsShowsNothingAndEndsTheCycle) {
    const sim::SimApp other = desk.installApp({.bundleId = "com.example.other", .name = "Other", .running = true});
    struct Case {
        const char* what;
        std::function<void()> tray;
    };
    const Case cases[] = {
        {"no tray geometry at all (Linux)", [] {}},
        {"an empty tray", [&] { addExtrasMenuBar(); }},
        {"only another program's item", [&] {
             auto foreign = sim::SimElement(desk.accessibility(), other.index(), other.element()).child("AXMenuBarItem",
                                                                                                        {{900, 0}, {24, 22}});
             addExtrasMenuBar().set("AXChildren", std::vector<platform::AXElement>{foreign.element()});
         }},
        {"an item without a frame", [&] { addExtrasMenuBar().child("AXMenuBarItem"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.tray();
        auto arrow = makeArrow();
        arrow->show();
        EXPECT_FALSE(arrow->window()->isVisible());
        EXPECT_FALSE(arrow->hasRedrawTimer());
        desk.loop().advance(5s);
        EXPECT_FALSE(arrow->window()->isVisible());
    }
}

TEST_F(MenuBarArrow, hangsUnderTheItemFollowsItEverySecondAndStaysPutOnceItIsGone) {
    auto extras = addExtrasMenuBar();
    auto item = extras.child("AXMenuBarItem", {{1200, 0}, {24, 22}});
    auto arrow = makeArrow();
    arrow->show();
    EXPECT_TRUE(arrow->window()->isVisible());
    // Centred under the item, its top at the item's bottom: x 1212 - 25, y 900 - 110 - 22.
    EXPECT_EQ(arrow->window()->frame(), (Rect{{1187, 768}, {50, 110}}));
    EXPECT_TRUE(arrow->hasRedrawTimer());

    item.set("AXFrame", Rect{{1100, 0}, {30, 24}});
    desk.loop().advance(999ms);
    EXPECT_EQ(arrow->window()->frame().minX(), 1187);
    desk.loop().advance(1ms);
    EXPECT_EQ(arrow->window()->frame(), (Rect{{1090, 766}, {50, 110}}));

    desk.accessibility().removeElement(item);
    desk.loop().advance(1s);
    EXPECT_FALSE(arrow->hasRedrawTimer());
    EXPECT_TRUE(arrow->window()->isVisible());
    EXPECT_EQ(arrow->window()->frame(), (Rect{{1090, 766}, {50, 110}}));
    // A later item brings nothing back: the cycle has ended.
    extras.child("AXMenuBarItem", {{800, 0}, {24, 22}});
    desk.loop().advance(5s);
    EXPECT_EQ(arrow->window()->frame().minX(), 1090);
}

TEST_F(MenuBarArrow, theOpenTrayMenuHidesItAndTheNextTickAfterTheMenuShowsItAgain) {
    addExtrasMenuBar().child("AXMenuBarItem", {{1200, 0}, {24, 22}});
    MenuBarIconArrowWindowHolder holder;
    holder.replace(makeArrow()).show();
    desk.loop().setTracking(true);
    holder.hideWindow();
    EXPECT_FALSE(holder.get()->window()->isVisible());
    EXPECT_TRUE(holder.get()->hasRedrawTimer());
    desk.loop().advance(3s);
    EXPECT_FALSE(holder.get()->window()->isVisible()) << "no tick while the menu tracks";
    desk.loop().setTracking(false);
    desk.loop().advance(1s);
    EXPECT_TRUE(holder.get()->window()->isVisible());
}

TEST_F(MenuBarArrow, aNewArrowReplacesTheOldOneAndDismissingLeavesNone) {
    addExtrasMenuBar().child("AXMenuBarItem", {{1200, 0}, {24, 22}});
    MenuBarIconArrowWindowHolder holder;
    auto first = makeArrow();
    auto* firstController = first.get();
    holder.replace(std::move(first)).show();
    EXPECT_EQ(holder.get(), firstController);
    const auto firstWindow = firstController->window();  // kept, to see that it was closed, not just dropped
    holder.replace(makeArrow()).show();
    EXPECT_FALSE(firstWindow->isVisible());
    desk.loop().advance(3s);
    EXPECT_FALSE(firstWindow->isVisible());
    EXPECT_EQ(visibleArrows(), 1);

    holder.dismiss();
    EXPECT_FALSE(holder);
    desk.loop().advance(3s);
    EXPECT_EQ(visibleArrows(), 0);
}

TEST_F(MenuBarArrow, theArrowStartsItsEndlessOneSecondBounceWhenItAppears) {
    auto arrow = makeArrow();
    auto& host = arrow->contentHost();
    const auto* node = host.find("arrow");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->attrs.padding, (platform::EdgeInsets{0, 0, 15, 0}));
    EXPECT_FALSE(arrow->view().hasStartedAnimating());

    ASSERT_TRUE(desk.ui().appear(desk.ui().find(host, "arrow")));
    desk.loop().runUntilIdle();
    EXPECT_TRUE(arrow->view().hasStartedAnimating());
    EXPECT_EQ(host.find("arrow")->attrs.padding, (platform::EdgeInsets{15, 0, 0, 0})) << "15 points lower";
    ASSERT_FALSE(host.animations().empty());
    EXPECT_EQ(host.animations().back().nodeId, "arrow");
    EXPECT_EQ(host.animations().back().animation,
              (platform::Animation{platform::AnimationCurve::easeInOut, 1.0, true}));
}

} // namespace
} // namespace quillory
