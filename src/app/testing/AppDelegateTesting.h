#pragma once

// Test support: the application delegate over the simulated desktop, with stand-ins for the windows it opens that
// note what was asked of them.

#include "app/AppContext.h"
#include "app/AppDelegate.h"
#include "app/testing/AppTesting.h"
#include "platform/ViewTree.h"
#include "platform/sim/SimHttpClient.h"
#include "platform/sim/SimHttpServer.h"
#include "ui/main/MainWindowController.h"

#include <memory>
#include <string>
#include <vector>

namespace quillory::testing {

// The main window's controller: it shows one window and notes each showing.
class NotedMainWindow final : public MainWindowController {
public:
    NotedMainWindow(platform::Windows& windows, std::vector<std::string>& trace) : windows_(windows), trace_(trace) {}
    void show() override {
        trace_.push_back("main window shown");
        if (!window_) window_ = windows_.create({.contentRect = {{0, 0}, {700, 500}}});
        window_->makeKeyAndOrderFront();
    }
    void enterCompactMode(double, double) override {}
    void expandCompactWindow(const Macro&) override {}
    void exitCompactMode() override {}
    std::shared_ptr<platform::Window> window() const override { return window_; }

private:
    platform::Windows& windows_;
    std::vector<std::string>& trace_;
    std::shared_ptr<platform::Window> window_;
};

class NotedAnalytics final : public platform::Analytics {
public:
    void initialize(std::string, std::string) override {}
    void enableAutomaticSessionEvents() override {}
    void logEvent(std::string name, std::optional<platform::PropertyMap> properties) override {
        events.emplace_back(std::move(name), properties.value_or(platform::PropertyMap{}));
    }
    void identify(platform::PropertyMap) override {}
    std::vector<std::pair<std::string, platform::PropertyMap>> events;
};

struct DelegateOnSimulatedDesktop {
    sim::SimDesktop desk;
    SimulatedServices simulated{desk};
    sim::SimHttpServer server;
    sim::SimHttpClient client{desk.loop(), desk.files()};
    std::vector<std::string> console;
    // What the delegate asked of the windows and services it reaches through its hooks, in order.
    std::vector<std::string> trace;
    std::vector<KeyboardShortcutAction> commands;
    NotedMainWindow mainWindow{desk.windows(), trace};
    NotedAnalytics analytics;
    bool onboardingVisible = false;
    std::unique_ptr<AppContext> app;
    Subscription commandsSeen;
    std::unique_ptr<AppDelegate> delegate;

    // A launch as the executable makes it: the program's context, then the delegate, then its start-up.
    void launch(std::vector<std::string> arguments = {},
                const std::function<void(AppDelegate::Services&)>& adjust = {}) {
        desk.appHost().setArguments(std::move(arguments));
        makeDelegate(adjust);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        desk.loop().runUntilIdle();
    }
    // `adjust` changes the hooks before the delegate is made.
    void makeDelegate(const std::function<void(AppDelegate::Services&)>& adjust = {}) {
        delegate.reset();
        commandsSeen.cancel();
        app.reset();
        app = std::make_unique<AppContext>(simulated.services,
                                           AppContext::Options{
                                               .console = [this](std::string_view l) { console.emplace_back(l); },
                                               .httpServer = &server,
                                               .httpClient = &client,
                                           });
        desk.loop().runUntilIdle();
        commandsSeen = app->keyboardShortcutActionSubject.subscribe(
            [this](const KeyboardShortcutAction& command) { commands.push_back(command); });
        AppDelegate::Services services{
            .app = *app,
            .shell = desk.shell(),
            .mainWindowController = [this] { return &mainWindow; },
            .showAbout = [this] { trace.push_back("about shown"); },
            .showPreferences = [this] { trace.push_back("preferences shown"); },
            .onboarding = {.open = [this] { trace.push_back("onboarding opened"); onboardingVisible = true; },
                           .isVisible = [this] { return onboardingVisible; },
                           .show = [this] { trace.push_back("onboarding shown"); },
                           .close = [this] { trace.push_back("onboarding closed"); onboardingVisible = false; }},
            .arrow = {.closeWindow = [this] { trace.push_back("arrow window closed"); },
                      .dismiss = [this] { trace.push_back("arrow dismissed"); }},
            .analytics = &analytics,
            .setUpCrashReporting = [this] { trace.push_back("crash reporting"); },
            .startAnalytics = [this](const std::string&) { trace.push_back("analytics started"); },
            .startAppIconCache = [this] { trace.push_back("icon cache started"); },
            .postOnboardingStartedEvent = [this] { trace.push_back("onboarding started event"); },
            .shortcutsToolPresent = [this] { return shortcutsTool; },
        };
        if (adjust) adjust(services);
        delegate = std::make_unique<AppDelegate>(std::move(services));
    }
    void setDefault(std::string_view key, bool value) { desk.defaults().set(key, platform::PlistValue(value)); }
    bool shortcutsTool = false;

    std::vector<std::string> commandNames() const {
        std::vector<std::string> names;
        for (const auto& command : commands) names.emplace_back(command.name());
        return names;
    }
    const platform::MenuItem& menuItem(std::string_view id) const {
        static const platform::MenuItem none;
        const auto* found = platform::findItem(delegate->statusMenu().items, id);
        return found ? *found : none;
    }
};

} // namespace quillory::testing
