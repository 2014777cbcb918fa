#include "app/AppContext.h"
#include "app/CommandLine.h"
#include "app/MacroListing.h"

#include "app/AppTesting.h"
#include "browser/BrowserTesting.h"
#include "browser/WebServer.h"
#include "model/Macro.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillory {
namespace {

// The program assembled over a simulated desktop, as the executable assembles it over the real services.
struct AssembledProgram : ::testing::Test {
    sim::SimDesktop desk;
    testing::SimulatedServices simulated{desk};
    platform::Platform& services = simulated.services;
    sim::SimHttpServer server;
    std::vector<std::string> console;
    std::unique_ptr<AppContext> makeApp() {
        return std::make_unique<AppContext>(services, AppContext::Options{
                                                          .console = [this](std::string_view l) { console.emplace_back(l); },
                                                          .httpServer = &server});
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
        commands = app->keyboardShortcutActionSubject.subscribe(
            [this](const KeyboardShortcutAction& command) { recognized.emplace_back(command.name()); });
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
    void extensionPosts(const std::string& body) {
        (void)server.deliver(testing::extensionPost(body, WebServer::productionPort));
        desk.loop().runUntilIdle();
    }

    std::unique_ptr<AppContext> app;
    std::vector<std::string> recognized;
    Subscription commands;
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

    AppContext lister(services, {.storeOnly = true, .readsStoreOnly = true});
    EXPECT_EQ(lister.storeLockFailure(), std::nullopt);
    EXPECT_EQ(lister.store().macros.get().back()->name.get(), "Kept");

    program.reset();
    const AppContext next(services, {.storeOnly = true});
    EXPECT_EQ(next.storeLockFailure(), std::nullopt);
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

} // namespace
} // namespace quillory
