#include "platform/x11/testing/DesktopTesting.h"
#include "platform/x11/X11Desktop.h"

namespace quillory::x11 {

using platform::SynthType;

TEST(X11DesktopDesktop, opensEveryServiceAndTheProgramsOwnProcessAnswers) {
    GLibDispatcher dispatcher(2);
    auto desktop = X11Desktop::open(dispatcher, {"isAutoLaunched"});
    ASSERT_TRUE(desktop);
    auto& host = desktop->appHost();
    ASSERT_EQ(host.arguments().size(), 1u);
    EXPECT_EQ(host.arguments()[0], "isAutoLaunched");
    host.setActivationPolicy(platform::ActivationPolicy::accessory);
    EXPECT_EQ(host.activationPolicy(), platform::ActivationPolicy::accessory);
    host.beep();
    EXPECT_EQ(host.beeps(), 1u);
    EXPECT_FALSE(desktop->screens().screens().empty());

    // The test program has no window, so it is never frontmost: its local monitors see nothing.
    int monitored = 0;
    auto monitor = host.addLocalMonitor(platform::eventMaskBit(platform::EventType::keyDown), [&](const platform::LocalEvent& e) {
        ++monitored;
        return std::optional<platform::LocalEvent>(e);
    });
    int tapped = 0;
    auto tap = desktop->eventTaps().createTap(platform::eventMaskBit(platform::EventType::keyDown), [&](const platform::RawEvent&) {
        ++tapped;
        return platform::TapVerdict::pass;
    });
    desktop->eventTaps().attachToMainRunLoop(*tap);
    desktop->eventPoster().post({.type = SynthType::keyDown, .keyCode = 0x69});
    desktop->eventPoster().post({.type = SynthType::keyUp, .keyCode = 0x69});
    ASSERT_TRUE(testing::pumpUntil([&] { return tapped == 1; }));
    EXPECT_EQ(monitored, 0);

    // terminate ends the main loop.
    dispatcher.mainQueue().post([&] { host.terminate(); });
    dispatcher.mainQueue().run();
}

} // namespace quillory::x11
