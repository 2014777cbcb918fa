#include "app/OnboardingViewWindowController.h"

#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(OnboardingWindow, opensCentredAt600By450OnlyOnShowAndMakesTheProcessRegular) {
    sim::SimDesktop desk;
    OnboardingViewWindowController controller({desk.shell(), desk.loop()},
                                              [] { return platform::ViewNode{.kind = platform::ViewKind::text, .id = "step"}; });
    auto& window = *desk.windows().window(controller.window()->windowNumber());
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(controller.contentHost().find("step"), nullptr);
    const auto s = window.settings();
    EXPECT_EQ(s.style, platform::style::titled | platform::style::closable | platform::style::fullSizeContentView);
    EXPECT_EQ(s.title, "");
    EXPECT_TRUE(s.titlebarTransparent);
    EXPECT_TRUE(s.movableByBackground);
    EXPECT_EQ(s.background, "background");

    controller.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.frame(), platform::centeredFrame(desk.screens().screens().front().visibleFrame, {600, 450}));
    EXPECT_EQ(desk.appHost().activationPolicy(), platform::ActivationPolicy::regular);
    // The controller is not the window's delegate: closing leaves the policy as it is.
    window.close();
    EXPECT_EQ(desk.appHost().activationPolicy(), platform::ActivationPolicy::regular);
}

} // namespace
} // namespace quillory
