#include "app/AppContext.h"
#include "app/testing/AppTesting.h"
#include "app/PreferencesView.h"
#include "core/UniqueID.h"
#include "browser/testing/BrowserTesting.h"
#include "browser/WebServer.h"
#include "input/EnhancedAXModeManager.h"
#include "platform/sim/SimUi.h"
#include "model/Macro.h"
#include "store/Store.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

struct Preferences : ::testing::Test {
    sim::SimDesktop desk;
    testing::SimulatedServices simulated{desk};
    sim::SimHttpServer server;
    AppContext app{simulated.services, {.httpServer = &server}};
    int pings = 0;
    std::vector<std::string> opened;

    PreferencesServices services() {
        PreferencesServices s{desk.loop().mainQueue(), app.store(),      desk.defaults(), desk.files(),  app.systemEventListener(),
                              desk.keyboardLayout(),   desk.windows(),   desk.appHost(),  desk.alerts(), desk.panels(),
                              desk.menus()};
        s.browserEvents = &app.browserEventListener();
        s.requestPing = [this](ExtensionSupportedBrowser) {
            ++pings;
            return Promise<void>();
        };
        s.openExtensionStorePage = [this](std::string_view url, std::string_view id) { opened.push_back(std::string(url) + " " + std::string(id)); };
        s.chromeStorePage = "https://chrome.example/quillory";
        return s;
    }
    PreferencesViewWindowController preferences{services()};

    void show() {
        preferences.show();
        desk.ui().show(*preferences.window()->content());
        desk.loop().runUntilIdle();
    }
    const platform::ViewNode* find(std::string_view id) { return preferences.window()->content()->find(id); }
    bool tap(std::string_view id) {
        const bool tapped = desk.ui().tap(desk.ui().find(*preferences.window()->content(), id));
        desk.loop().runUntilIdle();
        return tapped;
    }
    bool toggle(std::string_view id) {
        const bool toggled = desk.ui().toggle(desk.ui().find(*preferences.window()->content(), id));
        desk.loop().runUntilIdle();
        return toggled;
    }
};

TEST_F(Preferences, oneWindowCentredWithItsFiveSectionsAndTheHotkeysOfTheFiveCommands) {
    show();
    const auto frame = preferences.window()->frame();
    show();
    EXPECT_EQ(desk.windows().all().size(), 1u);
    EXPECT_EQ(preferences.window()->frame(), frame);
    EXPECT_EQ(frame, platform::centeredFrame(desk.screens().screens().front().visibleFrame, {400, 800}));
    for (const auto* title : {"Global Hotkeys", "Settings", "Sync", "Browser extensions", "Experimental Features"})
        EXPECT_TRUE(desk.ui().findText(*preferences.window()->content(), title)) << title;
    EXPECT_EQ(find("globalHotkey0.label")->attrs.text, "Quick record new macro:");
    EXPECT_EQ(find("globalHotkey4.label")->attrs.text, "Repeat last recorded macro:");
    // Linux words: no other system's computers or storage are named.
    EXPECT_EQ(find("syncText")->attrs.text, "Sync your macros across computers by moving your\nQuillory data to a synced "
                                            "folder, like Dropbox or Nextcloud.");
}

TEST_F(Preferences, clearingAHotkeyEmptiesItsPillAndTheTable) {
    show();
    const auto launcher = KeyboardShortcutAction(command::ActivateQuickLauncher{});
    ASSERT_TRUE(app.store().settings().globalKeyboardShortcuts().contains(launcher));
    const auto before = find("globalHotkey2")->attrs.text;
    desk.menus().willChoose("Clear hotkey");
    EXPECT_TRUE(desk.ui().rightClick(desk.ui().find(*preferences.window()->content(), "globalHotkey2")));
    desk.loop().runUntilIdle();
    EXPECT_FALSE(app.store().settings().globalKeyboardShortcuts().contains(launcher));
    EXPECT_NE(find("globalHotkey2")->attrs.text, before);
    EXPECT_EQ(find("globalHotkey2")->attrs.text, "Set Hotkey");

    const Keystroke chord{KeyboardKey::k, {Modifier::control, Modifier::alt}};
    preferences.view().setGlobalHotkey(chord, launcher);
    desk.loop().runUntilIdle();
    EXPECT_EQ(app.store().settings().globalKeyboardShortcuts().at(launcher), chord);
}

TEST_F(Preferences, launchAtLoginAndTheBrowserModeAreWrittenAtOnce) {
    show();
    EXPECT_FALSE(find("launchAtLogin")->attrs.on);
    EXPECT_TRUE(toggle("launchAtLogin"));
    EXPECT_TRUE(app.store().settings().shouldLaunchAtLogin());
    EXPECT_TRUE(find("launchAtLogin")->attrs.on);

    EXPECT_TRUE(toggle("improveUIDetection"));
    EXPECT_EQ(platform::boolean(desk.defaults(), EnhancedAXModeManager::shouldEnableInBrowsersKey), true);
    EXPECT_EQ(desk.alerts().openSheetCount(), 0u);
    EXPECT_TRUE(toggle("improveUIDetection"));
    EXPECT_EQ(platform::boolean(desk.defaults(), EnhancedAXModeManager::shouldEnableInBrowsersKey), false);
    ASSERT_NE(desk.alerts().openSheet(), nullptr);
    EXPECT_EQ(desk.alerts().openSheet()->spec.messageText, "Restart your browser");
}

TEST_F(Preferences, theStoreMovesToTheChosenFolderAndAFailedMoveSaysSo) {
    app.store().addMacro(std::string("Kept"));
    app.store().save();
    desk.loop().runUntilIdle();
    show();
    ASSERT_TRUE(desk.files().createDirectories("/home/user/Synced"));
    desk.panels().willChoose(platform::Path("/home/user/Synced"));
    EXPECT_TRUE(tap("chooseLocation"));
    EXPECT_EQ(app.store().settings().storeDirectory(), platform::Path("/home/user/Synced"));
    EXPECT_EQ(desk.alerts().openSheetCount(), 0u);
    EXPECT_TRUE(std::ranges::any_of(app.store().macros.get(), [](const auto& m) { return m->name.get() == "Kept"; }));

    desk.panels().willCancel();
    EXPECT_TRUE(tap("chooseLocation"));
    EXPECT_EQ(app.store().settings().storeDirectory(), platform::Path("/home/user/Synced"));

    // A file where the folder should be: the store cannot go there.
    ASSERT_TRUE(desk.files().write("/home/user/notes.txt", std::vector<std::uint8_t>{'x'}));
    desk.panels().willChoose(platform::Path("/home/user/notes.txt"));
    EXPECT_TRUE(tap("chooseLocation"));
    ASSERT_NE(desk.alerts().openSheet(), nullptr);
    EXPECT_EQ(desk.alerts().openSheet()->spec.messageText, "Failed to change sync location");
    EXPECT_EQ(app.store().settings().storeDirectory(), platform::Path("/home/user/Synced"));
}

TEST_F(Preferences, eachShowingPingsTheExtensionsAndAnEventShowsTheInstalledLine) {
    std::int64_t afterFirstShowing = 0;
    for (int i = 0; i < 10; ++i) {
        show();
        desk.ui().disappear(desk.ui().find(*preferences.window()->content(), "extensions"));
        desk.ui().appear(desk.ui().find(*preferences.window()->content(), "extensions"));
        desk.loop().runUntilIdle();
        if (i == 0) afterFirstShowing = nextUniqueID();
    }
    EXPECT_GE(pings, 20);
    // The browser-event callback took its id at the first showing only.
    EXPECT_EQ(nextUniqueID(), afterFirstShowing + 1);
    EXPECT_FALSE(find("chrome.installed"));
    (void)server.deliver(testing::extensionPost(
        R"({"eventType": "activeTabURLChanged", "browserEvent": {"browserName": "chrome", "newURL": "https://example.org/"}})",
        WebServer::productionPort));
    desk.loop().runUntilIdle();
    EXPECT_TRUE(preferences.view().hasExtensionConnectivity(ExtensionSupportedBrowser::chrome));
    EXPECT_EQ(find("chrome.installed")->attrs.text, "Chrome extension installed");
    EXPECT_FALSE(find("firefox.installed"));

    EXPECT_TRUE(tap("chrome.install"));
    EXPECT_EQ(opened, std::vector<std::string>{"https://chrome.example/quillory com.google.Chrome"});
}

} // namespace
} // namespace quillory
