#include "recording/MacroRecorder.h"

#include "actions/ActionStepFactory.h"
#include "actions/ActivateAppAction.h"
#include "actions/PasteAction.h"
#include "actions/TypedTextAction.h"
#include "browser/BrowserEventListener.h"
#include "browser/WebServer.h"
#include "input/KeystrokeSystemEvent.h"
#include "input/testing/AXTesting.h"
#include "input/ElementAtPoint.h"
#include "input/SystemEventFactory.h"
#include "model/AccessibilityAppWorkspace.h"
#include "platform/sim/SimHttpServer.h"
#include "platform/sim/testing/SimTesting.h"
#include "recording/testing/ReductionTesting.h"
#include "store/Logger.h"
#include "model/testing/MacroSaverTesting.h"
#include "store/testing/StoreTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillory {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t keyV = 0x09;
constexpr std::uint64_t commandFlag = 0x100000;
constexpr std::uint16_t port = 6408;

constexpr std::string_view desktop = R"({
  "screens": [{"frame": [[0,0],[1440,900]], "visibleFrame": [[0,25],[1440,875]]}],
  "keyboardLayout": "us-ansi", "accessibilityTrusted": true,
  "apps": [
    {"bundleId": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app", "running": true, "pid": 501,
     "windows": [{"number": 12, "title": "Untitled", "frame": [[200,100],[800,600]]}]},
    {"bundleId": "com.example.mail", "name": "Mail", "bundlePath": "/Applications/Mail.app", "running": true, "pid": 502,
     "windows": [{"number": 20, "title": "Inbox", "frame": [[0,25],[900,700]]}]}
  ],
  "frontmost": "com.example.notes", "pasteboard": [{"public.utf8-plain-text": "hello"}]
})";

std::string fixtureText(std::string_view name) {
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/browser-messages/" + std::string(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct NoZip final : platform::ZipWriter {
    std::expected<void, platform::IoError> write(const platform::Path&, std::vector<platform::ZipEntry>,
                                                 platform::FileMode) override {
        return std::unexpected(platform::IoError::noSpace);
    }
};

// The real listeners, endpoint, store and logger over the simulated desktop, on its virtual-time loop.
struct Recording : ::testing::Test {
    sim::SimDesktop desk = [] {
        auto loaded = sim::SimDesktop::fromJson(desktop);
        if (!loaded) ADD_FAILURE() << loaded.error().describe();
        return loaded ? std::move(*loaded) : sim::SimDesktop();
    }();
    ManualRunLoop& loop = desk.loop();
    LocaleSettings locale;
    NoZip zip;
    Logger logger{
        Logger::Services{desk.files(), desk.defaults(), desk.bundle(), zip, loop, locale, [](std::string_view) {}}};

    AccessibilityAppWorkspace apps{desk.workspace(), desk.bundle(), logger, loop};
    ElementAtPoint finder{{desk.accessibility(), desk.workspace(), desk.windowList(), desk.screens(), logger,
                           [] { return std::optional<Rect>(); }, [] { return std::vector<std::string>(); }}};
    SystemEventFactory factory{{desk.keyboardLayout(), desk.pasteboard(), desk.accessibility(), desk.workspace(),
                                desk.windowList(), finder, apps, loop, logger, desk.bundle().bundleIdentifier(),
                                [] { return std::vector<std::string>(); }}};
    SystemEventListener systemEvents{desk.eventTaps(), desk.accessibility(), loop, logger,
                                     [this](const platform::RawEvent& raw) { return factory.systemEvent(raw); }};

    sim::SimHttpServer server;
    WebServer webServer{{server, loop, logger, desk.bundle(), [] { return std::set<ExtensionSupportedBrowser>(); },
                         [](const std::set<ExtensionSupportedBrowser>&) {}, port}};
    BrowserEventListener browserEvents{webServer};

    testing::StoreHarness storeHarness;
    std::unique_ptr<Store> store = storeHarness.makeStore();
    testing::CountingSaver saver{[this] { store->save(); }};
    ActionStepFactory steps;
    ShiftedCharacterMap shiftedCharacters{desk.keyboardLayout()};
    std::shared_ptr<Macro> a, b;
    int grows = 0;
    std::vector<std::string> cachedDomains;

    MacroRecorder recorder{{
        .store = *store,
        .saver = saver,
        .systemEvents = systemEvents,
        .browserEvents = browserEvents,
        .accessibility = desk.accessibility(),
        .workspace = desk.workspace(),
        .windowList = desk.windowList(),
        .clock = loop,
        .mainQueue = loop,
        .backgroundQueue = loop,
        .log = logger,
        .reducer = {&logger, locale, logger, desk.bundle().bundleIdentifier(),
                    [] { return KeyboardShortcutAction::defaultGlobalKeyboardShortcuts(); }, desk.keyboardLayout(),
                    shiftedCharacters},
        .steps = steps,
        .growCompactWindow = [this](const Macro&) { ++grows; },
        .cacheFavicon = [this](const std::string& domain, const boost::urls::url&) { cachedDomains.push_back(domain); },
    }};

    Recording() {
        store->addMacro("A");
        store->addMacro("B");
        a = macroNamed("A");
        b = macroNamed("B");
        b->actions.set({std::make_shared<ActivateAppAction>(reductiontest::notesApp, std::nullopt, 0)});
        a->actions.set({std::make_shared<ActivateAppAction>(reductiontest::notesApp, std::nullopt, 0)});
        selectMacro(a);
        loop.runUntilIdle();
    }

    std::shared_ptr<Macro> macroNamed(std::string_view name) {
        for (const auto& m : store->macros.get())
            if (m->name.get() == name) return m;
        return nullptr;
    }
    void selectMacro(const std::shared_ptr<Macro>& macro) {
        auto position = positionOf(store->macros.get(), macro->id());
        store->setSelectedMacroIndex(static_cast<std::int64_t>(*position));
    }
    void postBrowserBody(std::string_view fixture) {
        platform::HttpRequest request{"POST", "/", {{"Host", "127.0.0.1:6408"}}, fixtureText(fixture)};
        request.headers.emplace_back("Origin", "chrome-extension://abcdefghijklmnopabcdefghijklmnop");
        server.deliver(request);
    }
    void pasteText(std::string_view text) {
        desk.user().copy(text);
        desk.user().keyDown(keyV, commandFlag);
        desk.user().keyUp(keyV, commandFlag);
    }
    std::vector<std::string> kinds(const Macro& macro) { return reductiontest::typeNames(macro.actions.get()); }
    std::size_t logLines(std::string_view prefix) {
        auto bytes = desk.files().read(logger.logFilePath());
        if (!bytes) return 0;
        std::string text(bytes->begin(), bytes->end());
        std::size_t n = 0;
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
            ++n;
        return n;
    }
    std::string logFileText() {
        auto bytes = desk.files().read(logger.logFilePath());
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }
    std::string onlyStageLog(const std::string& stage) {
        auto runs = desk.files().list(logger.reducerLogsFolder());
        if (!runs || runs->size() != 1) return "<no single run>";
        auto bytes = desk.files().read(logger.reducerLogsFolder() / runs->front() / (stage + ".log"));
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
    }
};

TEST_F(Recording, ticksReplaceTheStepsWholeAndTheStopReducesAndSavesOnce) {
    recorder.startRecording();
    EXPECT_TRUE(store->isRecording.get());
    loop.runUntilIdle();

    desk.user().activate("com.example.mail");
    loop.runUntilIdle();
    // The first poke goes out at once; the old step is gone.
    EXPECT_EQ(kinds(*a), std::vector<std::string>{"activateApp"});
    EXPECT_EQ(a->actions.get()[0]->app()->bundleIdentifier, "com.example.mail");

    loop.advance(100ms);
    desk.user().type("hunter2");
    pasteText("s3cret");
    postBrowserBody("navigationCommitted.json");
    loop.runUntilIdle();
    EXPECT_EQ(kinds(*a), std::vector<std::string>{"activateApp"}); // held until the interval ends
    loop.advance(500ms);
    EXPECT_EQ(kinds(*a), (std::vector<std::string>{"activateApp", "typedText", "paste"}));
    EXPECT_EQ(recorder.browserEvents().size(), 1u);
    const auto ticks = grows;
    EXPECT_GE(ticks, 2);

    recorder.stopRecording();
    EXPECT_FALSE(store->isRecording.get());
    EXPECT_EQ(saver.saves, 1);
    EXPECT_EQ(grows, ticks + 1);
    EXPECT_EQ(kinds(*a), (std::vector<std::string>{"activateApp", "typedText", "paste"}));
    EXPECT_EQ(dynamic_cast<const PasteAction&>(*a->actions.get()[2]).pastedText(), "s3cret");
    EXPECT_TRUE(recorder.systemEvents().empty() && recorder.browserEvents().empty() &&
                recorder.axNotificationEvents().empty());

    // Nothing more is buffered or reduced, and the store is not saved again.
    desk.user().activate("com.example.notes");
    pasteText("later");
    loop.advance(2s);
    EXPECT_EQ(kinds(*a), (std::vector<std::string>{"activateApp", "typedText", "paste"}));
    EXPECT_EQ(saver.saves, 1);
    EXPECT_EQ(systemEvents.retainCount(SystemEventCategory::all), 0);
}

TEST_F(Recording, keysOfAGermanLayoutWhoseCharactersAreNoKeyOfTheProgramsTypeThemAll) {
    desk.keyboardLayout().setLayout("de");
    recorder.startRecording();
    desk.user().type("Straße grün#");
    loop.advance(600ms);
    recorder.stopRecording();
    ASSERT_EQ(kinds(*a), std::vector<std::string>{"typedText"});
    std::string typed;
    for (const auto& piece : dynamic_cast<const TypedTextAction&>(*a->actions.get()[0]).keyStrings()) typed += piece;
    EXPECT_EQ(typed, "Straße grün#");
}

TEST_F(Recording, keysTypedIntoAPasswordFieldAreNotRecordedAndHotkeysStillSeeThem) {
    auto& tree = desk.accessibility();
    auto field = axtest::focusedPasswordField(desk, "com.example.notes");
    ASSERT_TRUE(tree.isSecureTextFocused());
    int consumingSaw = 0;
    auto removeConsuming = systemEvents.addEventConsumingCallback({SystemEventCategory::all}, [&](const std::shared_ptr<SystemEvent>& e) {
        if (eventAs<KeystrokeSystemEvent>(e)) ++consumingSaw;
        return EventConsumptionStatus::unconsumed;
    });
    recorder.startRecording();
    desk.user().type("hunter2");
    loop.advance(600ms);
    EXPECT_EQ(consumingSaw, 14);
    // Out of the field, typing is recorded again.
    tree.setValue(field, "AXSubrole", std::string("AXSearchField"));
    desk.user().type("ok");
    loop.advance(600ms);
    recorder.stopRecording();
    removeConsuming();
    ASSERT_EQ(kinds(*a), std::vector<std::string>{"typedText"});
    std::string typed;
    for (const auto& piece : dynamic_cast<const TypedTextAction&>(*a->actions.get()[0]).keyStrings()) typed += piece;
    EXPECT_EQ(typed, "ok");
}

TEST_F(Recording, theSecretsTypedAndPastedReachNeitherTheStageLogsNorTheLog) {
    recorder.startRecording();
    desk.user().type("hunter2");
    pasteText("s3cret");
    loop.advance(600ms);
    recorder.stopRecording();
    const auto events = onlyStageLog("1-events");
    EXPECT_NE(events.find("<PasteSystemEvent"), std::string::npos);
    EXPECT_NE(events.find("<KeystrokeSystemEvent"), std::string::npos);
    for (const auto& text : {events, onlyStageLog("10-actions"), logFileText()}) {
        EXPECT_EQ(text.find("hunter2"), std::string::npos);
        EXPECT_EQ(text.find("s3cret"), std::string::npos);
    }
    EXPECT_EQ(logLines("MacroRecorder received system event: <PasteSystemEvent"), 2u);
}

TEST_F(Recording, aBrowserEventStillOnItsWayWhenTheStopBeginsIsLeftOut) {
    recorder.startRecording();
    postBrowserBody("navigationCommitted.json");
    recorder.stopRecording();
    loop.runUntilIdle();
    // Still queued on the endpoint when the stop removed the callback.
    EXPECT_EQ(logLines("MacroRecorder received browser event: "), 0u);
    EXPECT_TRUE(recorder.browserEvents().empty());
    EXPECT_EQ(onlyStageLog("1-events"), "");
}

TEST_F(Recording, theRecordingStaysInTheMacroItStartedWith) {
    recorder.startRecording();
    EXPECT_EQ(recorder.recordedMacroID(), a->id());
    selectMacro(b);
    pasteText("x");
    loop.advance(600ms);
    store->addMacros({Macro::make(MacroContext{loop, saver, storeHarness.undo}, "Imported", {}, 1)});
    pasteText("y");
    loop.advance(600ms);
    recorder.stopRecording();
    EXPECT_EQ(kinds(*a), (std::vector<std::string>{"paste", "paste"}));
    ASSERT_EQ(kinds(*b), std::vector<std::string>{"activateApp"});
    EXPECT_EQ(b->actions.get()[0]->app(), reductiontest::notesApp);
}

TEST_F(Recording, aDeletedMacroDropsTheReductionsWithOneLine) {
    recorder.startRecording();
    store->deleteMacro(a->id());
    pasteText("x");
    loop.advance(600ms);
    recorder.stopRecording();
    EXPECT_EQ(logLines("MacroRecorder: the macro being recorded no longer exists"), 1u);
    EXPECT_EQ(saver.saves, 1);
}

TEST_F(Recording, startingTwiceRegistersOnceAndStoppingIdleOnlyLogs) {
    recorder.stopRecording();
    recorder.startRecording();
    recorder.startRecording();
    EXPECT_EQ(systemEvents.retainCount(SystemEventCategory::all), 1);
    pasteText("x");
    loop.runUntilIdle();
    EXPECT_EQ(recorder.systemEvents().size(), 2u); // key-down and key-up, once each
    recorder.stopRecording();
    EXPECT_EQ(logLines("MacroRecorder#startRecording"), 2u);
    EXPECT_EQ(logLines("MacroRecorder#setUpListeners"), 1u);
    EXPECT_EQ(logLines("MacroRecorder#stopRecording"), 2u);
    EXPECT_EQ(saver.saves, 1);
}

TEST_F(Recording, anEmptyRecordingLeavesNoStepsAndIsSaved) {
    recorder.startRecording();
    recorder.stopRecording();
    EXPECT_TRUE(a->actions->empty());
    EXPECT_EQ(saver.saves, 1);
}

TEST_F(Recording, notificationsWhileIdleAreLoggedAndNeverBuffered) {
    recorder.startRecording();
    recorder.stopRecording();
    const auto before = logLines("MacroRecorder receieved AX notification event: ");
    desk.user().activate("com.example.mail");
    desk.user().moveMouse({300, 300});
    loop.runUntilIdle();
    EXPECT_EQ(logLines("MacroRecorder receieved AX notification event: "), before + 1);
    EXPECT_EQ(logLines("MouseMovedSystemEvent"), 0u);

    recorder.startRecording();
    desk.user().moveMouse({310, 300});
    loop.runUntilIdle();
    EXPECT_TRUE(recorder.axNotificationEvents().empty());
    EXPECT_TRUE(recorder.systemEvents().empty());
    recorder.stopRecording();
}

TEST_F(Recording, equalTimesKeepSystemBrowserNotificationOrder) {
    recorder.startRecording();
    desk.user().activate("com.example.mail");
    loop.runUntilIdle();
    postBrowserBody("navigationCommitted.json");
    loop.runUntilIdle();
    desk.user().press(keyV);
    loop.advance(10ms);
    desk.user().keyDown(keyV);
    loop.runUntilIdle();
    auto names = reductiontest::typeNames(recorder.bufferedEvents());
    EXPECT_EQ(names, (std::vector<std::string>{"KeystrokeSystemEvent", "KeystrokeSystemEvent",
                                               "BrowserNavigationCommittedEvent", "ApplicationActivatedEvent",
                                               "KeystrokeSystemEvent"}));
    recorder.stopRecording();
}

TEST_F(Recording, aNewTabRecordedThroughBothSourcesCachesItsFaviconWithoutWww) {
    constexpr std::uint16_t keyT = 0x11, keyReturn = 0x24;
    auto onWww = [](std::string body) {
        const std::string from = "https://example.com/page", to = "https://www.example.com/page";
        for (auto at = body.find(from); at != std::string::npos; at = body.find(from, at + to.size()))
            body.replace(at, from.size(), to);
        return body;
    };
    recorder.startRecording();
    desk.user().flags(commandFlag);
    desk.user().press(keyT, commandFlag);
    desk.user().flags(0);
    desk.user().press(keyReturn);
    loop.runUntilIdle();
    for (const char* fixture : {"navigationStarted.json", "navigationCommitted.json", "domContentLoaded.json"}) {
        loop.advance(5ms);
        platform::HttpRequest request{"POST", "/", {{"Host", "127.0.0.1:6408"}}, onWww(fixtureText(fixture))};
        request.headers.emplace_back("Origin", "chrome-extension://abcdefghijklmnopabcdefghijklmnop");
        server.deliver(request);
        loop.runUntilIdle();
    }
    loop.advance(600ms);
    recorder.stopRecording();
    loop.runUntilIdle();
    ASSERT_EQ(kinds(*a), std::vector<std::string>{"newTabNavigation"});
    EXPECT_EQ(a->actions.get()[0]->app(), reductiontest::chromeApp);
    EXPECT_FALSE(cachedDomains.empty());
    for (const auto& domain : cachedDomains)
        EXPECT_EQ(domain, "example.com");
}

} // namespace
} // namespace quillory
