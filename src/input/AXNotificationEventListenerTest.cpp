#include "input/AXNotificationEventListener.h"

#include "platform/sim/testing/SimTesting.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

constexpr std::string_view desktop = R"({
  "apps": [
    {"bundleId": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app", "running": true, "pid": 501,
     "windows": [{"number": 12, "title": "Untitled", "frame": [[200,100],[800,600]]},
                 {"number": 13, "title": "Ideas", "frame": [[260,160],[800,600]]}]},
    {"bundleId": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app", "running": true, "pid": 502,
     "windows": [{"number": 20, "title": "Inbox", "frame": [[0,25],[900,700]]}]},
    {"bundleId": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail2.app", "running": true, "pid": 503,
     "windows": [{"number": 21, "title": "Drafts", "frame": [[40,45],[900,700]]}]},
    {"bundleId": "com.example.menu", "name": "Menu Clock", "bundlePath": "/Applications/Clock.app", "policy": "accessory",
     "running": true, "pid": 504},
    {"bundleId": "com.example.empty", "name": "Empty", "bundlePath": "/Applications/Empty.app", "running": true, "pid": 505},
    {"bundleId": "com.example.later", "name": "Later", "bundlePath": "/Applications/Later.app", "policy": "accessory"},
    {"bundleId": "", "name": "Nameless", "bundlePath": "/Applications/Nameless.app"}
  ],
  "frontmost": "com.example.empty"
})";

const LocaleSettings utc(LocaleSettings::Values{"en_US", "gregorian", "UTC"});

struct Notifications : ::testing::Test {
    sim::SimDesktop desk = [] {
        auto loaded = sim::SimDesktop::fromJson(desktop);
        if (!loaded) ADD_FAILURE() << loaded.error().describe();
        return loaded ? std::move(*loaded) : sim::SimDesktop();
    }();
    std::vector<std::shared_ptr<AXNotificationEvent>> events;
    AXNotificationEventListener listener{desk.accessibility(), desk.workspace(), desk.windowList(), desk.loop(),
                                         [this](const auto& event) { events.push_back(event); }};

    // "Type app window", the window title or "-" for none.
    std::vector<std::string> summary() {
        std::vector<std::string> out;
        for (const auto& event : events) {
            std::string window = "-";
            if (auto* activated = dynamic_cast<const ApplicationActivatedEvent*>(event.get()))
                window = activated->window ? activated->window->title.value_or("?") : "-";
            if (auto* changed = dynamic_cast<const MainWindowChangedEvent*>(event.get()))
                window = changed->window.title.value_or("?");
            out.push_back(event->typeName() + " " + event->app.localizedName + " " + window);
        }
        events.clear();
        return out;
    }
    void launch(std::string_view path) {
        desk.workspace().openApplication(std::string(path), {}, [](auto) {});
        desk.loop().runUntilIdle();
    }
    void quitApp(std::size_t index) {
        desk.workspace().terminateNow(index);
        desk.loop().runUntilIdle();
    }
};

TEST_F(Notifications, startObservesEachRegularApplicationOnce) {
    listener.start();
    EXPECT_EQ(listener.observedAppBundleIdentifiers(),
              (std::vector<std::string>{"com.example.notes", "com.example.mail", "com.example.empty"}));
    EXPECT_EQ(listener.observerCount(), 3u);
    EXPECT_TRUE(events.empty());
}

TEST_F(Notifications, eachNotificationBecomesItsEventWithTheFocusedWindow) {
    listener.start();
    desk.user().activate("com.example.notes");
    desk.loop().runUntilIdle();
    EXPECT_EQ(summary(), std::vector<std::string>{"ApplicationActivatedEvent Notes Untitled"});

    desk.user().moveWindow(13, {300, 200});
    desk.loop().runUntilIdle();
    EXPECT_EQ(summary(), std::vector<std::string>{"WindowMovedEvent Notes -"});

    desk.user().closeWindow(12);
    desk.loop().runUntilIdle();
    EXPECT_EQ(summary(), std::vector<std::string>{"MainWindowChangedEvent Notes Ideas"});

    // The second instance of Mail is not observed; the first is.
    desk.workspace().completeActivation(2);
    desk.loop().runUntilIdle();
    EXPECT_TRUE(summary().empty());
    desk.workspace().completeActivation(1);
    desk.loop().runUntilIdle();
    EXPECT_EQ(summary(), std::vector<std::string>{"ApplicationActivatedEvent Mail Inbox"});
}

TEST_F(Notifications, withoutAnIdentifiableFocusedWindowNoEventIsMade) {
    listener.start();
    desk.user().activate("com.example.notes");
    desk.user().activate("com.example.empty");
    desk.loop().runUntilIdle();
    EXPECT_EQ(summary(), std::vector<std::string>{"ApplicationActivatedEvent Notes Untitled"});

    // A window whose frame cannot be read cannot be identified.
    desk.accessibility().failAttribute(*desk.app("com.example.notes").window("Untitled"), "AXFrame",
                                       platform::AXError::cannotComplete);
    desk.user().activate("com.example.notes");
    desk.loop().runUntilIdle();
    EXPECT_TRUE(summary().empty());
}

TEST_F(Notifications, aLaunchedApplicationIsObservedWhateverItsPolicy) {
    listener.start();
    launch("/Applications/Later.app");
    ASSERT_EQ(events.size(), 1u);
    auto* activated = dynamic_cast<const ApplicationActivatedEvent*>(events[0].get());
    ASSERT_TRUE(activated);
    EXPECT_FALSE(activated->window);
    EXPECT_NE(activated->description(utc).find("window=none"), std::string::npos);
    EXPECT_EQ(listener.observedAppBundleIdentifiers().back(), "com.example.later");

    // Now it has a window and its notifications arrive.
    events.clear();
    desk.app("com.example.later").addWindow("Settings", {{100, 100}, {300, 200}});
    desk.user().activate("com.example.later");
    desk.loop().runUntilIdle();
    EXPECT_EQ(summary(), (std::vector<std::string>{"MainWindowChangedEvent Later Settings",
                                                   "ApplicationActivatedEvent Later Settings"}));

    // Without a bundle identifier nothing is observed and no event is made.
    launch("/Applications/Nameless.app");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(listener.observerCount(), 4u);
}

TEST_F(Notifications, relaunchingKeepsOneObserverPerRunningInstance) {
    listener.start();
    const auto notes = desk.app("com.example.notes").index();
    for (int i = 0; i < 100; ++i) {
        quitApp(notes);
        launch("/Applications/Notes.app");
    }
    EXPECT_EQ(listener.observerCount(), 3u);
    EXPECT_EQ(std::ranges::count(listener.observedAppBundleIdentifiers(), "com.example.notes"), 1);
    events.clear();
    desk.user().moveWindow(12, {10, 40});
    desk.loop().runUntilIdle();
    EXPECT_EQ(summary(), std::vector<std::string>{"WindowMovedEvent Notes -"});
}

TEST_F(Notifications, anApplicationWhoseObserverFailsIsObservedAtItsNextLaunch) {
    desk.accessibility().failNextObserverCreation(platform::AXError::cannotComplete);
    listener.start();
    EXPECT_EQ(listener.observedAppBundleIdentifiers(),
              (std::vector<std::string>{"com.example.mail", "com.example.empty"}));
    quitApp(desk.app("com.example.notes").index());
    launch("/Applications/Notes.app");
    EXPECT_EQ(listener.observedAppBundleIdentifiers().back(), "com.example.notes");

    // A notification that cannot be added leaves the application unobserved, with no observer kept.
    AXNotificationEventListener refused{desk.accessibility(), desk.workspace(), desk.windowList(), desk.loop(),
                                        [](const auto&) {}};
    desk.accessibility().failNotification("AXMainWindowChanged", platform::AXError::failure);
    refused.start();
    EXPECT_EQ(refused.observerCount(), 0u);
    EXPECT_TRUE(refused.observedAppBundleIdentifiers().empty());
}

} // namespace
} // namespace quillory
