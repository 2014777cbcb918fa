#include "app/AppContext.h"
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/MacroListing.h"

#include "actions/NewTabNavigationAction.h"
#include "app/testing/AppTesting.h"
#include "core/AsioDispatcher.h"
#include "browser/testing/BrowserTesting.h"
#include "browser/NativeMessagingHosts.h"
#include "browser/SupportedBrowsers.h"
#include "browser/WebServer.h"
#include "model/Macro.h"
#include "platform/sim/SimHttpClient.h"
#include "runner/MacroRunner.h"
#include "ui/main/Tips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

namespace quillory {
namespace {

// The program assembled over a simulated desktop, as the executable assembles it over the real services.
struct AssembledProgram : ::testing::Test {
    sim::SimDesktop desk;
    testing::SimulatedServices simulated{desk};
    platform::Platform& services = simulated.services;
    sim::SimHttpServer server;
    sim::SimHttpClient client{desk.loop(), desk.files()};
    std::vector<std::string> console;
    // The program as it is once its start-up work has run.
    std::unique_ptr<AppContext> makeApp(bool installsNativeMessagingHosts = false) {
        auto app = std::make_unique<AppContext>(services, AppContext::Options{
                                                          .console = [this](std::string_view l) { console.emplace_back(l); },
                                                          .httpServer = &server,
                                                          .httpClient = &client,
                                                          .installsNativeMessagingHosts = installsNativeMessagingHosts});
        desk.loop().runUntilIdle();
        return app;
    }
    void extensionPosts(const std::string& body) {
        (void)server.deliver(testing::extensionPost(body, WebServer::productionPort));
        desk.loop().runUntilIdle();
    }
};

// The program's hotkeys, pressed by the simulated user while Chrome is in front.
struct AssembledHotkeys : AssembledProgram {
    static constexpr std::uint64_t commandFlag = 0x100000, altFlag = 0x80000;
    static constexpr const char* chrome = "com.google.Chrome";

    AssembledHotkeys() {
        desk.installApp({.bundleId = chrome, .name = "Google Chrome", .running = true});
        desk.setFrontmost(chrome);
        app = makeApp();
        // Before the main window's set-up no key is taken from the application in front.
        EXPECT_FALSE(swallowable("space", commandFlag | altFlag));
        EXPECT_TRUE(pressReachesChrome("space", commandFlag | altFlag));
        app->receiveHotkeys([this](const KeyboardShortcutAction& command) { recognized.emplace_back(command.name()); });
        desk.loop().runUntilIdle();
    }
    // Presses and releases the key with the modifiers held; whether the key-down reached Chrome.
    bool pressReachesChrome(const char* key, std::uint64_t flags) {
        const auto code = *desk.keyboardLayout().codeForKeyName(key);
        const auto before = desk.app(chrome).keys().size();
        desk.user().flags(flags);
        desk.user().keyDown(code, flags);
        desk.user().keyUp(code, flags);
        desk.user().flags(0);
        desk.loop().runUntilIdle();
        const auto keys = desk.app(chrome).keys();
        return std::any_of(keys.begin() + static_cast<std::ptrdiff_t>(before), keys.end(),
                           [](const auto& k) { return k.type == 10; });
    }
    bool swallowable(const char* key, std::uint64_t flags) {
        const platform::KeyChord chord{*desk.keyboardLayout().codeForKeyName(key), flags};
        const auto& named = desk.eventTaps().namedSwallowableKeys();
        return std::find(named.begin(), named.end(), chord) != named.end();
    }
    std::unique_ptr<AppContext> app;
    std::vector<std::string> recognized;
};

TEST_F(AssembledProgram, macrosSurviveARestartAndTravelThroughAnExportFile) {
    auto app = makeApp();
    const auto firstLaunchCount = app->store().macros.get().size();
    app->store().addMacro(std::string("Say hello"));
    desk.loop().runUntilIdle();
    const auto exportPath = desk.files().knownFolder(platform::KnownFolder::documents) / "hello.quillory";
    ASSERT_TRUE(desk.files().createDirectories(exportPath.parent_path()));
    const auto& macros = app->store().macros.get();
    ASSERT_TRUE(app->importerExporter().writeExportFile(macros, exportPath));
    app.reset();

    auto restarted = makeApp();
    const auto& stored = restarted->store().macros.get();
    ASSERT_EQ(stored.size(), firstLaunchCount + 1);
    EXPECT_EQ(stored.back()->name.get(), "Say hello");

    auto bytes = desk.files().read(exportPath);
    ASSERT_TRUE(bytes);
    auto imported = restarted->importerExporter().importMacros(*bytes);
    ASSERT_TRUE(imported) << imported.error().description();
    ASSERT_EQ(imported->size(), firstLaunchCount + 1);
    EXPECT_NE(imported->back()->id(), stored.back()->id());
    const auto listing = macroListing(*imported);
    EXPECT_TRUE(listing.ends_with("Say hello (0 steps)\n")) << listing;
}

TEST_F(AssembledProgram, oneWriterHoldsTheStoreUntilItGoesWhileReadersStillRead) {
    const auto request = [](std::string_view option) {
        const auto commands = oneShotCommands();
        return CommandLine::Request{&*std::ranges::find(commands, option, &OneShotCommand::option), ""};
    };
    const std::vector imports{request("--import")}, lists{request("--list"), request("--export")};
    EXPECT_EQ(partsFor(lists).readsStoreOnly, true);
    EXPECT_EQ(partsFor(imports).readsStoreOnly, false);
    EXPECT_EQ(partsFor({request("--import"), request("--record")}).storeOnly, false);

    auto program = makeApp();
    EXPECT_EQ(program->storeLockFailure(), std::nullopt);
    EXPECT_EQ(storeInUse(*program, {}), std::nullopt);
    program->store().addMacro(std::string("Kept"));
    desk.loop().runUntilIdle();

    // A second writer is told so before it loads anything it could save over.
    auto importer = std::make_unique<AppContext>(services, AppContext::Options{.storeOnly = true});
    EXPECT_EQ(importer->storeLockFailure(), platform::IoError::locked);
    const auto refusal = storeInUse(*importer, imports);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->starts_with("Another Quillory is using the store in ")) << *refusal;
    EXPECT_EQ(storeInUse(*importer, {}), refusal);
    importer.reset();
    // A second program is refused before its browser endpoint could take the port from the first.
    sim::SimHttpServer secondServer;
    auto second = std::make_unique<AppContext>(services, AppContext::Options{.httpServer = &secondServer});
    desk.loop().runUntilIdle();
    EXPECT_TRUE(storeInUse(*second, {}));
    EXPECT_FALSE(second->hasContentView());
    EXPECT_EQ(secondServer.startCount(), 0);
    second.reset();

    AppContext lister(services, {.storeOnly = true, .readsStoreOnly = true});
    EXPECT_EQ(lister.storeLockFailure(), std::nullopt);
    EXPECT_EQ(lister.store().macros.get().back()->name.get(), "Kept");

    program.reset();
    const AppContext next(services, {.storeOnly = true});
    EXPECT_EQ(next.storeLockFailure(), std::nullopt);
}

TEST_F(AssembledProgram, aSettingOfTheWrongKindIsSaidOnceAndItsDefaultUsed) {
    desk.defaults().set("selectedMacroIndex", platform::Bytes{1, 2});
    auto program = makeApp();
    program->store().addMacro(std::string("Second"));
    (void)program->settings.selectedMacroIndex();
    const std::string said = "The setting \"selectedMacroIndex\" holds a value of the wrong kind; its default is used";
    EXPECT_EQ(std::ranges::count_if(console, [&](const std::string& line) { return line.ends_with(said); }), 1)
        << ::testing::PrintToString(console);
}

TEST_F(AssembledProgram, aListingAloneReadsTheStoredMacrosOneByOneAndPrintsWhatTheLoadedStoreLists) {
    const auto commands = oneShotCommands();
    const auto list = CommandLine::Request{&*std::ranges::find(commands, "--list", &OneShotCommand::option), ""};
    const auto exportAll = CommandLine::Request{&*std::ranges::find(commands, "--export", &OneShotCommand::option), ""};
    EXPECT_TRUE(partsFor({list, list}).storeUnloaded);
    EXPECT_FALSE(partsFor({list, exportAll}).storeUnloaded);
    EXPECT_FALSE(partsFor({}).storeUnloaded);

    // Every step kind; a typed address's title shows the next fixture number from the map stored after the macros.
    std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/saved-store-every-step-kind.json", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string loadedListing;
    {
        auto program = makeApp();
        const auto sealedText = program->sealed.encrypt({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        ASSERT_TRUE(sealedText);
        ASSERT_TRUE(desk.files().writeAtomically(program->store().storeFile().storeFilePath(), *sealedText,
                                                 platform::FileMode::ownerOnly));
        program->store().reload();
        loadedListing = macroListing(program->store().macros.get());
    }
    ASSERT_NE(loadedListing.find("me-10@example.org"), std::string::npos) << loadedListing;

    AppContext lister(services, {.storeOnly = true, .readsStoreOnly = true, .loadsStore = false});
    EXPECT_FALSE(lister.store().loaded());
    std::FILE* out = std::tmpfile();
    std::optional<int> status;
    runOneShots(lister, {list}, out, stderr, [&](int result) { status = result; });
    desk.loop().runUntilIdle();
    EXPECT_EQ(status, 0);
    std::rewind(out);
    std::string printed;
    for (int c; (c = std::fgetc(out)) != EOF;) printed.push_back(static_cast<char>(c));
    std::fclose(out);
    EXPECT_EQ(printed, loadedListing);
    EXPECT_FALSE(lister.store().loaded()) << "read without falling back to the load";
}

TEST_F(AssembledHotkeys, aWebsiteScopedHotkeyFiresOnceTheExtensionReportedTheActiveTab) {
    app->store().addMacro(std::string("Archive mail"));
    const auto macro = app->store().macros.get().back();
    macro->keyboardShortcut = Keystroke{KeyboardKey::k, {Modifier::command}};
    macro->keyboardShortcutScope = AppScope::website("example.org");
    desk.loop().runUntilIdle();
    EXPECT_TRUE(pressReachesChrome("k", commandFlag));
    EXPECT_TRUE(recognized.empty());

    extensionPosts(R"({"eventType": "activeTabURLChanged", "browserEvent": {"browserName": "chrome", )"
                   R"("newURL": "https://www.example.org/inbox"}})");
    EXPECT_FALSE(pressReachesChrome("k", commandFlag));
    EXPECT_EQ(recognized, std::vector<std::string>{"runMacro"});

    extensionPosts(R"({"eventType": "activeTabURLChanged", "browserEvent": {"browserName": "chrome", )"
                   R"("newURL": "https://elsewhere.example/"}})");
    EXPECT_TRUE(pressReachesChrome("k", commandFlag));
    EXPECT_EQ(recognized.size(), 1u);
}

TEST_F(AssembledHotkeys, aGlobalHotkeyChangedAtRunTimeWorksAtOnceAndTheOldOneStops) {
    const auto old = app->settings.globalKeyboardShortcuts().at(command::ActivateQuickLauncher{});
    ASSERT_EQ(old, (Keystroke{KeyboardKey::space, {Modifier::command, Modifier::alt}}));
    ASSERT_TRUE(swallowable("space", commandFlag | altFlag));

    app->settings.setGlobalKeyboardShortcut(app->store(), Keystroke{KeyboardKey::l, {Modifier::command, Modifier::alt}},
                                            command::ActivateQuickLauncher{});
    desk.loop().runUntilIdle();
    // On a real desktop only the keys named beforehand can be kept from the application.
    EXPECT_TRUE(swallowable("l", commandFlag | altFlag));
    EXPECT_FALSE(swallowable("space", commandFlag | altFlag));
    EXPECT_FALSE(pressReachesChrome("l", commandFlag | altFlag));
    EXPECT_TRUE(pressReachesChrome("space", commandFlag | altFlag));
    EXPECT_EQ(recognized, std::vector<std::string>{"activateQuickLauncher"});
}

TEST_F(AssembledProgram, theMacroPaneDrawsTipsAndLeavesOutTheGuidesWithoutAWebSite) {
    auto app = makeApp();
    std::set<std::string> drawn;
    for (std::size_t i = 0; i < 2 * tipCount; ++i) {
        app->store().setSelectedMacroIndex(0);
        const auto tip = app->store().currentTip();
        EXPECT_FALSE(tip.empty());
        EXPECT_EQ(tip.find("guides"), std::string::npos) << tip;
        drawn.insert(tip);
    }
    EXPECT_EQ(drawn.size(), tipCount - 1);
}

TEST_F(AssembledProgram, launchAtLoginRegistersTheLauncherWithTheDesktopsLoginItemsAtOnce) {
    AppContext app(services, {.httpServer = &server, .httpClient = &client, .shell = desk.shell()});
    const auto launcher = AppDelegate::loginItemLauncherBundleIdentifier;
    app.store().settings().setShouldLaunchAtLogin(app.store(), true);
    EXPECT_TRUE(desk.loginItems().isEnabled(launcher));
    app.store().settings().setShouldLaunchAtLogin(app.store(), false);
    EXPECT_FALSE(desk.loginItems().isEnabled(launcher));
    EXPECT_EQ(desk.loginItems().calls().size(), 2u);
}

TEST_F(AssembledProgram, theRunnerCountsThePageLoadsTheExtensionReports) {
    auto app = makeApp();
    const auto event = [](const char* type) {
        return std::string(R"({"eventType": ")") + type +
               R"(", "browserEvent": {"browserName": "chrome", "tabID": 12, "url": "https://example.com/"}})";
    };
    extensionPosts(event("navigationStarted"));
    EXPECT_EQ(app->runner().pendingPageLoadCount, 1);
    extensionPosts(event("navigationStarted"));
    extensionPosts(event("domContentLoaded"));
    EXPECT_EQ(app->runner().pendingPageLoadCount, 1);
    EXPECT_EQ(app->runner().tabIDToUnconsumedLoadCountMap[12], 1);
}

TEST_F(AssembledProgram, browserStepsGoToFirefoxWhenOnlyFirefoxRuns) {
    constexpr const char* firefox = "org.mozilla.firefox";
    desk.installApp({.bundleId = firefox, .name = "Firefox", .running = true});
    testing::RecordingLog log;
    const ExtensionPortReader ports(desk.files(), simulated.bundle, log);
    desk.files().seedFile(ports.portFilePath(ExtensionSupportedBrowser::chrome), "7001");
    desk.files().seedFile(ports.portFilePath(ExtensionSupportedBrowser::firefox), "7002");
    auto app = makeApp();
    desk.workspace().activate(desk.app(firefox).pid());
    desk.loop().runUntilIdle();
    app->store().addMacro(std::string("Open the news"));
    const auto macro = app->store().macros.get().back();
    macro->insertAction(std::make_shared<NewTabNavigationAction>(applicationOf(ExtensionSupportedBrowser::firefox),
                                                                 "https://news.example/", std::nullopt, std::nullopt, 0),
                        0);
    // The start-up's current-tab questions went to both; what counts is what the run sends.
    const auto atStart = client.calls().size();
    app->runner().run(macro, false, 1, false);
    desk.loop().advance(std::chrono::seconds(10));

    auto calls = client.calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(atStart));
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(std::all_of(calls.begin(), calls.end(),
                            [](const sim::SimHttpCall& call) { return call.url.starts_with("http://127.0.0.1:7002"); }));
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const sim::SimHttpCall& call) {
        return call.body.find("newTabNavigation") != std::string::npos;
    }));
}

// The long-lived program writes the manifests at launch; a one-shot command leaves the browser's folder alone.
TEST_F(AssembledProgram, onlyTheLongLivedProgramWritesTheNativeMessagingManifests) {
    const auto home = desk.files().knownFolder(platform::KnownFolder::home);
    ASSERT_TRUE(desk.files().createDirectories(home / ".config" / "google-chrome"));
    desk.files().seedFile(simulated.bundle.resourcesDir() / "chrome-native-messaging-host-config.json",
                          R"({"path": "<PATH>", "allowed_origins": ["chrome-extension://<EXTENSION_ID>/"]})");
    desk.defaults().set("chromeExtensionID", std::string("abcdefghijklmnopabcdefghijklmnop"));
    const auto manifest = home / ".config" / "google-chrome" / "NativeMessagingHosts" /
                          (nativeMessagingHostName(simulated.bundle) + ".json");

    makeApp(false).reset();
    EXPECT_FALSE(desk.files().exists(manifest));
    makeApp(true).reset();
    const auto written = desk.files().read(manifest);
    ASSERT_TRUE(written);
    EXPECT_NE(std::string(written->begin(), written->end()).find("chrome-extension://abcdefghijklmnopabcdefghijklmnop/"),
              std::string::npos);
}

// The real dispatcher, with a main loop that reports each synchronous hop from another queue as it begins and
// ends.
class HopCountingDispatcher final : public Dispatcher {
public:
    class Loop final : public RunLoop {
    public:
        explicit Loop(RunLoop& inner) : inner_(inner) {}
        void post(Task task) override { inner_.post(std::move(task)); }
        TimerId postAfter(Duration delay, Task task, TimerMode mode) override {
            return inner_.postAfter(delay, std::move(task), mode);
        }
        void cancel(TimerId id) override { inner_.cancel(id); }
        bool isCurrent() const override { return inner_.isCurrent(); }
        Timer repeating(Duration interval, Task task, TimerMode mode) override {
            return inner_.repeating(interval, std::move(task), mode);
        }
        void addEndOfTurnObserver(Task observer) override { inner_.addEndOfTurnObserver(std::move(observer)); }
        void setTracking(bool tracking) override { inner_.setTracking(tracking); }
        void syncFrom(Task task) override {
            begun.add();
            inner_.syncFrom(std::move(task));
            ended.add();
        }
        void run() override { inner_.run(); }
        void stop() override { inner_.stop(); }
        testing::Counter begun, ended;

    private:
        RunLoop& inner_;
    };

    RunLoop& mainQueue() override { return loop; }
    std::shared_ptr<Queue> makeSerialQueue(std::string label) override { return inner_.makeSerialQueue(std::move(label)); }
    Queue& globalQueue(Priority priority) override { return inner_.globalQueue(priority); }
    void concurrentPerform(std::size_t n, std::function<void(std::size_t)> fn) override {
        inner_.concurrentPerform(n, std::move(fn));
    }
    Clock& clock() override { return inner_.clock(); }

private:
    AsioDispatcher inner_{2};

public:
    Loop loop{inner_.mainQueue()};
};

// The main loop stops while the endpoint's queue waits for it to store an active tab: the program still ends, and
// the address is stored.
TEST(AssembledProgramShutdown, anActiveTabEventDuringShutdownDoesNotHangTheExit) {
    sim::SimDesktop desk;
    testing::SimulatedServices simulated{desk};
    HopCountingDispatcher dispatcher;
    const auto& sim = simulated.services;
    platform::Platform services{
        dispatcher,     sim.eventTaps, sim.eventPoster, sim.inputState, sim.keyboardLayout, sim.accessibility,
        sim.workspace,  sim.screens,   sim.windowList,  sim.pasteboard, sim.files,          sim.fileWatcher,
        sim.defaults,   sim.bundle,    sim.processes,   sim.sealer,     sim.zipWriter,      sim.random,
    };
    sim::SimHttpServer server;
    auto app = std::make_unique<AppContext>(services, AppContext::Options{.httpServer = &server});
    auto& main = dispatcher.mainQueue();
    // Start-up: the endpoint listens once its queue has taken the first listener.
    Timer untilListening = main.repeating(std::chrono::milliseconds(1), [&] {
        if (server.isRunning()) main.stop();
    });
    main.run();
    untilListening.invalidate();

    main.post([&] {
        (void)server.deliver(testing::extensionPost(
            R"({"eventType": "activeTabURLChanged", "browserEvent": {"browserName": "chrome", "newURL": "https://example.org/"}})",
            WebServer::productionPort));
        // The queue's hop to this loop now waits behind this task, which ends the loop.
        ASSERT_TRUE(dispatcher.loop.begun.waitFor(1));
        main.stop();
    });
    main.run();
    EXPECT_EQ(dispatcher.loop.ended.value(), 0);

    app.reset();
    const bool served = dispatcher.loop.ended.waitFor(1);
    EXPECT_TRUE(served);
    // Without an ordered shutdown the pool could never be joined; serve the hop so that the test can end.
    if (!served) {
        main.post([&] { main.stop(); });
        main.run();
    }
}

} // namespace
} // namespace quillory
