#pragma once

// Test and benchmark support: a runner over the simulated desktop, with recorded browser requests and key-press
// listeners.

#include "actions/ActivateAppAction.h"
#include "actions/BrowserClickAction.h"
#include "actions/BrowserKeystrokeAction.h"
#include "actions/BrowserTypedTextAction.h"
#include "actions/CyborgWaitAction.h"
#include "actions/ExecuteAppleScriptAction.h"
#include "actions/ExecuteAppleShortcutAction.h"
#include "actions/ExecuteQuilloryMacroAction.h"
#include "actions/ManualWaitAction.h"
#include "actions/NewTabNavigationAction.h"
#include "actions/PasteAction.h"
#include "actions/SystemKeystrokeAction.h"
#include "actions/TypedTextAction.h"
#include "actions/WaitForPageLoadsAction.h"
#include "browser/BrowserResponses.h"
#include "core/LocaleSettings.h"
#include "input/KeystrokeSystemEvent.h"
#include "model/MacroSaver.h"
#include "model/testing/RecordingLogTesting.h"
#include "model/UndoManager.h"
#include "platform/NullAnalytics.h"
#include "platform/NullCrashReporter.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimAppleScriptRunner.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimSounds.h"
#include "input/ScreenGeometry.h"
#include "runner/MacroRunner.h"
#include "model/testing/MacroSaverTesting.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace quillory::testing {

using namespace std::chrono_literals;

class FakeExtensionRequests final : public ExtensionRequestClient {
public:
    struct Request {
        ExtensionSupportedBrowser browser;
        Resolver<CurrentTabResponse> resolver;
        bool cancelled = false;
    };
    void broadcastNewMacroStarting() override { ++newMacroBroadcasts; }
    void broadcastAbort() override { ++abortBroadcasts; }
    BrowserRequest<CurrentTabResponse> requestCurrentTabInfo(ExtensionSupportedBrowser browser) override {
        auto [promise, resolver] = Promise<CurrentTabResponse>::pending();
        auto request = std::make_shared<Request>(Request{browser, resolver});
        requests.push_back(request);
        return {promise, [request] { request->cancelled = true; }};
    }
    struct ClickRequest {
        BrowserElementHandlePtr handle;
        std::optional<std::int64_t> nodeIndexHint;
        Resolver<ClickPointResponse> resolver;
    };
    BrowserRequest<ClickPointResponse> requestClick(ExtensionSupportedBrowser, const BrowserClickAction&,
                                                         BrowserElementHandlePtr handle,
                                                         std::optional<std::int64_t> nodeIndexHint) override {
        auto [promise, resolver] = Promise<ClickPointResponse>::pending();
        clickRequests.push_back({std::move(handle), nodeIndexHint, resolver});
        if (clickAnswer) resolver.fulfill(*clickAnswer);
        return {promise, [] {}};
    }
    void sendConcurrentDownloadsStatus(ExtensionSupportedBrowser) override { ++downloadStatusNotifications; }
    BrowserRequest<std::vector<BrowserElementHandlePtr>> requestSiblingHandles(ExtensionSupportedBrowser,
                                                                               const BrowserClickAction&,
                                                                               std::optional<std::int64_t>) override {
        ++siblingRequests;
        if (siblingFailure) return {Promise<std::vector<BrowserElementHandlePtr>>::rejected(*siblingFailure), [] {}};
        return {Promise<std::vector<BrowserElementHandlePtr>>::fulfilled(siblings), [] {}};
    }
    BrowserRequest<NewTabNavigationResponse> requestNewTabNavigation(ExtensionSupportedBrowser,
                                                                     const NewTabNavigationAction&) override {
        ++newTabRequests;
        return {Promise<NewTabNavigationResponse>::fulfilled({}), [] {}};
    }
    BrowserRequest<ElementBoundsResponse> requestFocusedSelectBounds(ExtensionSupportedBrowser) override {
        ++selectBoundsRequests;
        if (selectBounds) return {Promise<ElementBoundsResponse>::fulfilled(*selectBounds), [] {}};
        return {Promise<ElementBoundsResponse>::rejected(
                    Failure::of(BrowserRequestError{0, BrowserRequestErrorType::noMatchingNodesFound})),
                [] {}};
    }
    std::optional<ElementBoundsResponse> selectBounds;
    int selectBoundsRequests = 0;
    // Answered at once when set; else the test answers through `clickRequests`.
    std::optional<ClickPointResponse> clickAnswer;
    std::vector<ClickRequest> clickRequests;
    std::vector<BrowserElementHandlePtr> siblings;
    std::optional<Failure> siblingFailure;
    int siblingRequests = 0, newTabRequests = 0;
    // Requests still waiting for an answer and not cancelled.
    std::size_t openRequests() const {
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const auto& r) {
            return !r->cancelled && r->resolver.isPending();
        }));
    }
    int newMacroBroadcasts = 0, abortBroadcasts = 0, downloadStatusNotifications = 0;
    std::vector<std::shared_ptr<Request>> requests;
};

// The key-press and modifier records the event listener hands its consuming callbacks.
inline std::shared_ptr<SystemEvent> returnKeyDown() {
    return std::make_shared<KeystrokeSystemEvent>(10, SystemTime{}, AccessibilityDataType{}, KeyboardKey::returnKey);
}
inline std::shared_ptr<SystemEvent> modifiersNow(ModifierSet modifiers) {
    return std::make_shared<ModifiersChangedSystemEvent>(12, SystemTime{}, AccessibilityDataType{}, std::move(modifiers));
}

inline AccessibilityApp notesApp() { return {"Notes", "com.example.notes"}; }
inline AccessibilityApp chromeApp() { return {"Chrome", "com.google.Chrome"}; }

// A runner over a simulated desktop on its manual loop, with every service recorded. Events go to the desktop, or
// to `poster` when one is given.
class RunnerHarness {
public:
    explicit RunnerHarness(platform::EventPoster* poster = nullptr) : poster_(poster) {
        desk.installApp({.bundleId = "com.example.notes", .name = "Notes", .bundlePath = "/Applications/Notes.app",
                         .running = true});
        desk.setFrontmost("com.example.notes");
        desk.defaults().set("isUsageDataCollectionEnabled", true);
        desk.defaults().set("isCrashReportingEnabled", true);
    }

    ManualRunLoop& loop() { return desk.loop(); }
    // Where the pointer is, in top-left coordinates.
    Point pointer() { return flippedScreenPoint(desk.screens(), desk.inputState()); }
    // Key-press waits hold both categories while they listen.
    std::int64_t keyPressListeners() { return eventListener.retainCount(SystemEventCategory::keyPress); }
    std::shared_ptr<Macro> makeMacro(ActionList steps, std::int64_t repeatCount = 1) {
        return Macro::make(MacroContext{loop(), saver, undo}, "Test", std::move(steps), repeatCount);
    }
    std::shared_ptr<SystemKeystrokeAction> key(KeyboardKey k, ModifierSet active = {}, ModifierSet held = {},
                                               std::optional<AccessibilityApp> app = notesApp()) {
        return std::make_shared<SystemKeystrokeAction>(k, std::move(active), std::move(held), 0, app, app);
    }
    std::shared_ptr<TypedTextAction> typed(std::string text, std::optional<AccessibilityApp> app = notesApp()) {
        return std::make_shared<TypedTextAction>(std::vector<std::string>{std::move(text)}, 0, app, app);
    }
    std::shared_ptr<ManualWaitAction> wait(std::uint64_t ms) {
        return std::make_shared<ManualWaitAction>(ms, std::nullopt, std::nullopt);
    }
    const std::vector<sim::PostedEvent>& posted() { return desk.eventPoster().postedEvents(); }
    // Virtual times of the posted events, in ms.
    std::vector<std::int64_t> postedTimes() {
        std::vector<std::int64_t> times;
        for (auto& event : posted())
            times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(event.at).count());
        return times;
    }
    std::size_t mouseMoves() {
        return static_cast<std::size_t>(std::count_if(posted().begin(), posted().end(), [](const auto& e) {
            return e.event.type == platform::SynthType::mouseMoved;
        }));
    }

    platform::EventPoster* poster_;
    sim::SimDesktop desk;
    sim::SimAlerts alerts{desk.loop()};
    sim::SimSounds sounds;
    sim::SimAppleScriptRunner scripts;
    platform::NullAnalytics analytics;
    platform::NullCrashReporter crashes;
    RecordingLog log;
    Localizer localizer;
    LocaleSettings locale{{"en_US", "gregorian", "America/New_York"}};
    FakeExtensionRequests browser;
    ApplicationActivator activator{{desk.workspace(), desk.accessibility(), desk.loop()}};
    sim::SimWindow mainWindow;
    bool hasMainWindow = true;
    std::vector<std::shared_ptr<Macro>> stored;
    SystemEventListener eventListener{desk.eventTaps(), desk.accessibility(), desk.loop(), log, [this](const platform::RawEvent& raw) {
        return std::make_shared<GenericSystemEvent>(raw.type, desk.loop().wallNow(), AccessibilityDataType{});
    }};
    ElementAtPoint elementAtPoint{{desk.accessibility(), desk.workspace(), desk.windowList(), desk.screens(), log,
                                   [] { return std::optional<Rect>{}; }, [] { return std::vector<std::string>{}; }}};
    ExtensionSupportedBrowser currentBrowser = ExtensionSupportedBrowser::chrome;
    int ownActivations = 0;
    // What a signal would set, from any thread.
    std::atomic<bool> interruptRequested = false;
    CountingSaver saver;
    UndoManager undo{desk.loop()};
    MacroRunner runner{{
        .mainQueue = desk.loop(),
        .eventPoster = poster_ ? *poster_ : desk.eventPoster(),
        .keyboardLayout = desk.keyboardLayout(),
        .screens = desk.screens(),
        .inputState = desk.inputState(),
        .windowList = desk.windowList(),
        .workspace = desk.workspace(),
        .accessibility = desk.accessibility(),
        .pasteboard = desk.pasteboard(),
        .appleScripts = scripts,
        .processes = desk.processes(),
        .alerts = alerts,
        .sounds = sounds,
        .analytics = analytics,
        .crashReporter = crashes,
        .defaults = desk.defaults(),
        .log = log,
        .localizer = localizer,
        .clock = desk.loop(),
        .locale = locale,
        .browserRequests = browser,
        .activator = activator,
        .eventListener = eventListener,
        .dispatcher = desk.loop(),
        .elementAtPoint = elementAtPoint,
        .storedMacros = [this] { return stored; },
        .mainWindow = [this]() -> platform::Window* { return hasMainWindow ? &mainWindow : nullptr; },
        .activateOwnApplication = [this] { ++ownActivations; },
        .currentBrowser = [this] { return currentBrowser; },
        .supportAddress = "support@quillory.example",
        .interruptRequested = [this] { return interruptRequested.load(); },
    }};
};

} // namespace quillory::testing
