#include "app/ApplicationWindows.h"

#include "app/AppContext.h"
#include "app/AppTesting.h"
#include "platform/sim/SimUi.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillory {
namespace {

using namespace std::chrono_literals;

// The first-launch flow as the program wires it: the real delegate, the windows and the arrow under the tray item.
struct FirstLaunchWindows : ::testing::Test {
    sim::SimDesktop desk;
    testing::SimulatedServices simulated{desk};
    sim::SimHttpServer server;
    // The arrow looks for the program's own tray item, by the program's own process id.
    sim::SimApp own = desk.installApp({.bundleId = desk.bundle().bundleIdentifier(),
                                       .name = "Quillory",
                                       .policy = platform::ActivationPolicy::accessory,
                                       .running = true,
                                       .pid = static_cast<platform::Pid>(::getpid())});
    AppContext app{simulated.services, {.httpServer = &server, .shell = desk.shell()}};
    ApplicationWindows windows{{.app = app, .shell = desk.shell()}};
    AppDelegate delegate{windows.delegateServices()};

    void SetUp() override {
        windows.delegate = &delegate;
        sim::SimElement application(desk.accessibility(), own.index(), own.element());
        auto extras = own.addAppLevelElement("AXMenuBar", {{0, 0}, {1440, 25}});
        application.set("AXExtrasMenuBar", extras.element());
        extras.child("AXMenuBarItem", {{1200, 0}, {24, 22}});
    }
    std::shared_ptr<platform::ViewHost> onboarding() {
        for (const auto& w : desk.windows().all())
            if (w->isVisible() && w->content() && w->content()->find("step1.continue")) return w->content();
        return nullptr;
    }
    void tap(platform::ViewHost& host, std::string_view id) {
        ASSERT_TRUE(desk.ui().tap(desk.ui().find(host, id))) << id;
        desk.loop().runUntilIdle();
    }
    int visibleArrows() {
        int n = 0;
        for (const auto& w : desk.windows().all())
            if (w->isVisible() && w->frame().size == MenuBarIconArrowViewWindowController::windowSize) ++n;
        return n;
    }
};

TEST_F(FirstLaunchWindows, theLastStepReachedTwiceLeavesOneArrowAndOpeningTheMainWindowNone) {
    windows.delegateServices().onboarding.open();
    desk.loop().runUntilIdle();
    auto host = onboarding();
    ASSERT_TRUE(host);
    for (const auto* id : {"step1.continue", "step2.skip", "confirmation.continue", "step3.continue", "step4.continue",
                           "step5.continue"})
        tap(*host, id);
    EXPECT_EQ(visibleArrows(), 1);
    // Launch at login registers the launcher with the desktop.
    EXPECT_TRUE(desk.loginItems().isEnabled(AppDelegate::loginItemLauncherBundleIdentifier));
    tap(*host, "step6.back");
    tap(*host, "step5.continue");
    desk.loop().advance(3s);
    EXPECT_EQ(visibleArrows(), 1);

    tap(*host, "step6.open");
    desk.loop().advance(3s);
    EXPECT_EQ(visibleArrows(), 0);
    EXPECT_FALSE(onboarding());
}

TEST_F(FirstLaunchWindows, returnGoesForwardWhateverHasTheFocusAndAClosedOnboardingComesBackAtItsStep) {
    windows.delegateServices().onboarding.open();
    desk.loop().runUntilIdle();
    auto host = onboarding();
    ASSERT_TRUE(host);
    std::shared_ptr<sim::SimWindow> window;
    for (const auto& w : desk.windows().all())
        if (w->content() == host) window = desk.windows().window(w->windowNumber());
    ASSERT_TRUE(window);
    const auto shown = [&](std::string_view screen) {
        const auto* node = host->find(screen);
        return node && !node->attrs.hidden;
    };
    const auto pressReturn = [&] {
        const bool reached = window->deliver(
            {.type = platform::EventType::keyDown, .keyCode = *desk.keyboardLayout().codeForKeyName("return")});
        desk.loop().runUntilIdle();
        return reached;
    };
    // The first step's link may hold the focus: Return still continues.
    window->makeFirstResponder(std::string("step1.eulaLink"));
    EXPECT_FALSE(pressReturn());
    EXPECT_TRUE(shown("step2"));
    EXPECT_FALSE(pressReturn());
    EXPECT_TRUE(shown("confirmation"));
    EXPECT_FALSE(pressReturn());
    EXPECT_TRUE(shown("step3"));

    // Closed with its close button: starting again brings it back where it was, not a main window.
    EXPECT_TRUE(desk.windows().closeByUser(window->windowNumber()));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(delegate.applicationShouldHandleReopen());
    desk.loop().runUntilIdle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(shown("step3"));
    // Onboarding alone: no main window that would wait for a set-up.
    int visible = 0;
    for (const auto& w : desk.windows().all()) visible += w->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1);
}

} // namespace
} // namespace quillory
