#include "input/ActiveAppListener.h"
#include "input/ThemeChangeListener.h"

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimDistributedNotifications.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(ActiveAppListenerTest, followsOnlyTheExactBrowserIdentifiers) {
    sim::SimDesktop desk;
    for (auto id : {"com.google.Chrome", "org.mozilla.firefox", "org.mozilla.firefoxdeveloperedition", "com.apple.Safari"})
        desk.installApp({.bundleId = id, .name = id, .running = true});
    ActiveAppListener listener(desk.workspace());
    listener.startListening();
    auto activate = [&](const char* id) {
        desk.workspace().activate(desk.app(id).pid());
        desk.loop().runUntilIdle();
        return listener.lastActiveExtensionSupportedBrowser();
    };
    EXPECT_EQ(listener.lastActiveExtensionSupportedBrowser(), std::nullopt);
    EXPECT_EQ(activate("com.apple.Safari"), std::nullopt);
    EXPECT_EQ(activate("com.google.Chrome"), ExtensionSupportedBrowser::chrome);
    EXPECT_EQ(activate("com.apple.Safari"), ExtensionSupportedBrowser::chrome);
    EXPECT_EQ(activate("org.mozilla.firefoxdeveloperedition"), ExtensionSupportedBrowser::chrome);
    EXPECT_EQ(activate("org.mozilla.firefox"), ExtensionSupportedBrowser::firefox);
}

TEST(ThemeChangeListenerTest, eachAppearanceChangeFromAnySenderIsOneEvent) {
    sim::SimDesktop desk;
    sim::SimDistributedNotifications notifications(desk.loop());
    ThemeChangeListener listener(notifications);
    listener.startListening();
    int events = 0;
    auto counting = listener.themeChangeSubject.subscribe([&] { ++events; });

    notifications.setAppearance(true);
    notifications.setAppearance(false);
    notifications.post(platform::themeChangedNotification, "some.other.sender");
    notifications.post("SomethingElse", "");
    EXPECT_EQ(events, 0);  // delivered on a later turn
    desk.loop().runUntilIdle();
    EXPECT_EQ(events, 3);
}

} // namespace
} // namespace quillory
