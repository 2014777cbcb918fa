#include "app/ApplicationWindows.h"

#include "app/AppContext.h"
#include "app/testing/AppTesting.h"
#include "actions/ExecuteAppleShortcutAction.h"
#include "model/Macro.h"
#include "platform/sim/SimMenus.h"
#include "platform/sim/SimProcessRunner.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimImages.h"
#include "platform/sim/SimUi.h"
#include "platform/sim/SimWebView.h"
#include "ui/editor/MacroDetailWebViewViewController.h"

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

// The editor as the program wires it: its icons come from the icon cache, its Shortcut menu from the tool.
struct EditorAsWired : ::testing::Test {
    sim::SimDesktop desk;
    testing::SimulatedServices simulated{desk};
    sim::SimHttpServer server;
    sim::SimHttpClient client{desk.loop(), desk.files()};
    sim::SimApp notes = desk.installApp({.bundleId = "com.example.Notes", .name = "Notes", .bundlePath = "/sim/Notes.app"});
    AppContext app{simulated.services, {.httpServer = &server, .shell = desk.shell()}};
    ApplicationWindows windows{{.app = app, .shell = desk.shell(), .http = &client}};
};

TEST_F(EditorAsWired, anApplicationsIconIsSentToThePageOnceTheCacheHoldsIt) {
    ASSERT_TRUE(app.editorServices());
    windows.delegateServices().startAppIconCache();  // as a launch does
    desk.loop().runUntilIdle();
    app.store().addMacro("Notes");
    auto controller = MacroDetailWebViewViewController::make(*app.editorServices(), app.store().macros->back(), false, {});
    auto& page = dynamic_cast<sim::SimWebView&>(*controller->webView());
    page.load();
    ASSERT_TRUE(page.post("messageHandler", std::string(R"({"type":"fetchAppScopeIconImage","body":{"scopeType":"app","identifier":"com.example.Notes"}})")));
    // Not cached yet: asking starts the copy, and the page hears once it is there.
    desk.loop().runUntilIdle();
    ASSERT_FALSE(page.messagesFromApp().empty());
    const auto& sent = page.messagesFromApp().back().as_object();
    EXPECT_EQ(sent.at("type"), "cacheAppScopeIconImage");
    EXPECT_EQ(sent.at("identifier"), "com.example.Notes");
    const std::string url(sent.at("imageURLString").as_string());
    EXPECT_TRUE(url.starts_with("data:image/png;base64,iVBOR")) << url.substr(0, 40);
}

// The Run Shortcut step's menu lists what the desktop's Shortcuts tool lists; the step takes the choice. Where the
// tool is missing there is no menu.
TEST_F(EditorAsWired, theShortcutMenuListsTheToolsShortcutsAndTheChoiceIsTheStepsShortcut) {
    auto step = std::make_shared<ExecuteAppleShortcutAction>(0, std::nullopt);
    app.store().addMacro("Shortcut");
    app.store().macros->back()->actions = std::vector<std::shared_ptr<Action>>{step};
    auto controller = MacroDetailWebViewViewController::make(*app.editorServices(), app.store().macros->back(), false, {});
    auto& page = dynamic_cast<sim::SimWebView&>(*controller->webView());
    page.load();
    const std::string request = R"({"type":"showActionSpecificContextMenu","body":{"actionID":")" + step->id().string() +
                                R"(","point":[10,20]}})";

    page.post("messageHandler", request);
    desk.loop().runUntilIdle();
    EXPECT_TRUE(desk.menus().shown().empty()) << "no tool, no menu";

    desk.processes().installShortcuts({.folders = {{"Home", {"lights off", "Lights On"}}}, .unfiled = {"Zip", "archive"}});
    desk.menus().willChoose("   lights off");
    page.post("messageHandler", request);
    desk.loop().runUntilIdle();
    ASSERT_EQ(desk.menus().shown().size(), 1u);
    std::vector<std::string> titles;
    for (const auto& item : desk.menus().shown()[0].menu.items) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"archive", "Zip", "Home", "   lights off", "   Lights On"}));
    EXPECT_EQ(desk.menus().shown()[0].location, (Point{10, 20}));
    EXPECT_EQ(step->shortcutName(), "lights off");
    EXPECT_EQ(page.messagesFromApp().back().at("extraExecuteAppleShortcutActionInfos").at(0).at("selectedShortcutName"),
              "lights off");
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
