#pragma once

#include "model/IcuDateDetector.h"

// Test support: the main view over the simulated desktop, with the real store, recorders and runner, a window
// controller that notes what it is asked, and every sheet in one place. The runner's and the recorders' halves are
// made in files of their own, so a test includes only the half it looks into.

#include "actions/ActionStepFactory.h"
#include "browser/BrowserEventListener.h"
#include "browser/WebServer.h"
#include "input/EnhancedAXModeManager.h"
#include "model/testing/RecordingLogTesting.h"
#include "platform/posix/MinizipZipWriter.h"
#include "platform/posix/OpenSslSealer.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimAppleScriptRunner.h"
#include "platform/sim/SimBundle.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHttpServer.h"
#include "store/MacroImporterExporter.h"
#include "store/testing/StoreTesting.h"
#include "ui/editor/MacroDetailWebViewViewController.h"
#include "ui/main/ContentView.h"
#include "ui/main/MainWindowController.h"

#include <memory>
#include <string>
#include <vector>

namespace quillory::testing {

class RunnerHarness;

// What the view asked of the window: "enter 500x300", "expand", "exit", "show".
struct NotingWindowController final : MainWindowController {
    void show() override { note("show"); }
    void enterCompactMode(double width, double height) override {
        note("enter " + std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height)));
    }
    void expandCompactWindow(const Macro&) override { note("expand"); }
    void exitCompactMode() override { note("exit"); }
    void note(std::string call) {
        if (onCall) onCall(call);
        calls.push_back(std::move(call));
    }
    // Sees each call before it is noted.
    std::function<void(const std::string&)> onCall;
    std::shared_ptr<platform::Window> window() const override { return hasWindow ? window_ : nullptr; }

    std::shared_ptr<sim::SimWindow> window_ = std::make_shared<sim::SimWindow>(7);
    bool hasWindow = true;
    std::vector<std::string> calls;
};

class ContentViewHarness {
public:
    struct Recorders;
    struct Running;

private:
    // Shared pointers, so that each half is destroyed by the file that made it.
    std::shared_ptr<Running> running_;

public:
    // With `withEditor`, the detail pane shows the step editor on a page double (`desk.webViews()`).
    explicit ContentViewHarness(bool withEditor = false);
    ~ContentViewHarness();

    // The runner half (ContentViewTestingRunner.cpp) owns the desktop.
    RunnerHarness& running();
    MacroRunner& runner();
    // The recorders half (ContentViewTestingRecorders.cpp).
    MacroRecorder& recorder();
    ElementClickRecorder& clickRecorder();

    sim::SimDesktop& desk;
    ManualRunLoop& loop;
    sim::SimAlerts& alerts;
    RecordingLog& log;
    Localizer& localizer;
    SystemEventListener& eventListener;

    std::shared_ptr<Macro> addMacro(const std::string& name, std::vector<std::shared_ptr<Action>> actions = {});
    std::vector<std::string> names() const;
    std::string selectedName();
    // Straight to the handler, then the loop turns until idle.
    void send(const KeyboardShortcutAction& command);
    void select(const std::string& name);
    std::shared_ptr<Macro> macroNamed(std::string_view name);
    const sim::ShownAlert* sheet() const { return alerts.openSheet(); }

    posix::OpenSslRandomSource random;
    posix::OpenSslSealer sealer{random};
    posix::MinizipZipWriter zipWriter{desk.files()};
    platform::Platform platform{
        desk.loop(),          desk.eventTaps(),   desk.eventPoster(), desk.inputState(), desk.keyboardLayout(),
        desk.accessibility(), desk.workspace(),   desk.screens(),     desk.windowList(), desk.pasteboard(),
        desk.files(),         desk.fileWatcher(), desk.defaults(),    desk.bundle(),     desk.processes(),
        sealer,               zipWriter,          random,
    };
    StoreHarness storeHarness;
    std::unique_ptr<Store> store = storeHarness.makeStore();
    MacroImporterExporter importerExporter{{
        .files = storeHarness.files,
        .sealed = storeHarness.sealed,
        .log = log,
        .registry = storeHarness.registry,
        .context = {loop, *store, storeHarness.undo, &log},
        .settings = storeHarness.settings,
    }};
    sim::SimHttpServer server;
    WebServer webServer{{server, loop, log, desk.bundle(), [] { return std::set<ExtensionSupportedBrowser>(); },
                         [](const std::set<ExtensionSupportedBrowser>&) {}, WebServer::productionPort}};
    BrowserEventListener browserEvents{webServer};
    Subject<void> runningApplicationsChanged;
    EnhancedAXModeManager enhancedAXMode{{desk.workspace(), desk.accessibility(), desk.files(), desk.defaults(), log,
                                          loop, runningApplicationsChanged.publisher()}};
    ActionStepFactory steps;
    LocaleSettings locale{LocaleSettings::Values{"en_US", "gregorian", "UTC"}};
    IcuDateDetector dates{desk.loop(), locale};
    NotingWindowController controller;
    sim::SimAppleScriptRunner appleScripts;
    sim::SimBundle editorBundle{sim::SimBundleContents{.resources = {"macro-detail-web-view/dist/index.html"}}};
    std::shared_ptr<MacroDetailWebViewServices> editorServices;

    ContentView::CommandReceiver hotkeyReceiver;
    std::vector<std::string> broadcasts;
    std::vector<std::string> cachedIcons;
    std::vector<std::shared_ptr<Macro>> repeatPrompts;
    int versionChecks = 0, arrowClosings = 0;

private:
    std::shared_ptr<Recorders> recorders_;

public:
    std::unique_ptr<ContentView> view;

private:
    void makeRecorders();
    ContentView::Services services();
};

} // namespace quillory::testing
