#include "input/ActiveTabURLTable.h"
#include "input/GlobalShortcutRecognizer.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/testing/HotkeyTesting.h"
#include "model/testing/RecordingLogTesting.h"
#include "platform/sim/SimDesktop.h"
#include "platform/x11/DesktopEntries.h"
#include "platform/x11/testing/DesktopTesting.h"
#include "platform/x11/X11EventPoster.h"
#include "platform/x11/X11EventTapHost.h"
#include "platform/x11/X11KeyboardLayout.h"
#include "platform/x11/X11Workspace.h"

namespace quillory {
namespace {

namespace EventType = platform::EventType;

struct NoTabs final : ActiveTabURLTable {
    std::optional<platform::Url> activeTabURL(ExtensionSupportedBrowser) const override { return std::nullopt; }
};

// On X a key can be swallowed only if it was grabbed beforehand: the recognizer's hotkeys must be named to the
// taps for a recognized one to stay away from the application.
class HotkeyDesktop : public x11::testing::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        taps = x11::X11EventTapHost::create(dispatcher);
        ASSERT_TRUE(taps);
        layout = std::make_unique<x11::X11KeyboardLayout>(*connection);
        poster = std::make_unique<x11::X11EventPoster>(*connection, *layout, dispatcher.mainQueue());
    }
    std::shared_ptr<SystemEvent> record(const platform::RawEvent& raw) {
        const auto now = dispatcher.clock().wallNow();
        if (raw.type == EventType::keyDown || raw.type == EventType::keyUp)
            if (auto name = layout->keyNameForCode(static_cast<std::uint16_t>(raw.keyCode)))
                if (auto key = keyboardKeyFromRawValue(*name))
                    return std::make_shared<KeystrokeSystemEvent>(raw.type, now, AccessibilityDataType::generic({}), *key);
        if (raw.type == EventType::flagsChanged)
            return std::make_shared<ModifiersChangedSystemEvent>(raw.type, now, AccessibilityDataType::generic({}),
                                                                 modifiersFromEventFlags(raw.flags));
        return std::make_shared<GenericSystemEvent>(raw.type, now, AccessibilityDataType::generic({}));
    }
    void press(std::uint16_t code) {
        poster->post({.type = platform::SynthType::keyDown, .keyCode = code, .flags = 0});
        poster->post({.type = platform::SynthType::keyUp, .keyCode = code, .flags = 0});
    }

    sim::SimDesktop desk; // stands in for the workspace and the Accessibility trust only
    quillory::testing::RecordingLog log;
    NoTabs tabs;
    std::unique_ptr<x11::X11EventTapHost> taps;
    std::unique_ptr<x11::X11KeyboardLayout> layout;
    std::unique_ptr<x11::X11EventPoster> poster;
};

TEST_F(HotkeyDesktop, aRecognizedHotkeyNeverReachesTheApplicationAndOtherKeysDo) {
    startApp();
    focusApp();
    // No modifier: modifier changes reach the taps by another path than grabbed keys, in no fixed order.
    GlobalKeyboardShortcuts table{{command::ActivateQuickLauncher{}, testing::hotkey(KeyboardKey::r, {})}};
    CurrentValueSubject<std::vector<std::shared_ptr<Macro>>> macros{std::vector<std::shared_ptr<Macro>>{}};
    std::vector<std::string> recognized;
    GlobalShortcutRecognizer recognizer{
        {dispatcher.mainQueue(), dispatcher.clock(), desk.workspace(), log, tabs,
         [&]() -> const GlobalKeyboardShortcuts& { return table; }, [] { return false; }, [] { return false; }},
        macros.publisher(), [&](const KeyboardShortcutAction& action) { recognized.emplace_back(action.name()); }};
    SystemEventListener listener(*taps, desk.accessibility(), dispatcher.mainQueue(), log,
                                 [this](const platform::RawEvent& raw) { return record(raw); });
    auto unregister = recognizer.registerWith(listener, *layout);

    press(*layout->codeForKeyName("r"));
    press(*layout->codeForKeyName("t"));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return app->hasLine("key-press t 0"); }));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return !recognized.empty(); }));
    EXPECT_EQ(recognized, std::vector<std::string>{"activateQuickLauncher"});
    EXPECT_FALSE(app->hasLine("key-press r 0"));
    unregister();
}

// The extension's report of Chrome's active tab, as it stands while the test runs.
struct ChromeOnExample final : ActiveTabURLTable {
    std::optional<platform::Url> activeTabURL(ExtensionSupportedBrowser browser) const override {
        if (browser != ExtensionSupportedBrowser::chrome) return std::nullopt;
        return platform::Url("https://www.example.com/inbox");
    }
};

TEST_F(HotkeyDesktop, aWebsiteHotkeyFiresInChromiumWhileItsTabIsReported) {
    if (!x11::testing::ChromiumProcess::installed()) GTEST_SKIP() << "chromium is not installed";
    x11::DesktopEntries entries;
    x11::X11Workspace workspace(*connection, dispatcher, entries);
    x11::testing::ChromiumProcess chromium("<!doctype html><title>Quillory Page</title><p>Hello</p>");
    ASSERT_TRUE(chromium.started());
    // Debian's chromium entry is a member of the Chrome family.
    ASSERT_TRUE(x11::testing::pumpUntil(
        [&] {
            auto front = workspace.frontmostApplication();
            return front && front->bundleId == "com.google.Chrome";
        },
        std::chrono::seconds(60)))
        << "Chromium never became the frontmost com.google.Chrome";
    EXPECT_EQ(workspace.urlForApplication("com.google.Chrome"), workspace.frontmostApplication()->bundlePath);

    ChromeOnExample chromeTabs;
    testing::HotkeyMacros make;
    auto onSite = make.macro("On example.com", testing::hotkey(KeyboardKey::r, {}), AppScope::website("example.com"));
    CurrentValueSubject<std::vector<std::shared_ptr<Macro>>> macros{std::vector<std::shared_ptr<Macro>>{onSite}};
    GlobalKeyboardShortcuts table;
    std::vector<KeyboardShortcutAction> recognized;
    GlobalShortcutRecognizer recognizer{
        {dispatcher.mainQueue(), dispatcher.clock(), workspace, log, chromeTabs,
         [&]() -> const GlobalKeyboardShortcuts& { return table; }, [] { return false; }, [] { return false; }},
        macros.publisher(), [&](const KeyboardShortcutAction& action) { recognized.push_back(action); }};
    SystemEventListener listener(*taps, desk.accessibility(), dispatcher.mainQueue(), log,
                                 [this](const platform::RawEvent& raw) { return record(raw); });
    auto unregister = recognizer.registerWith(listener, *layout);

    press(*layout->codeForKeyName("r"));
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return !recognized.empty(); }));
    EXPECT_EQ(recognized, std::vector<KeyboardShortcutAction>{command::RunMacro{onSite->id()}});
    unregister();
}

} // namespace
} // namespace quillory
