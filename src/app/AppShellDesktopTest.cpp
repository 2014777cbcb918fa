// `Quillory` started with no command on a desktop, as a user starts it: one instance, its tray menu over D-Bus, and a
// clean end on SIGTERM.

#include "app/testing/ProgramDesktopTesting.h"

#include <algorithm>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using testing::pumpUntil;

class AppShellDesktop : public testing::ProgramDesktopTest {};
using testing::SessionBus;
using testing::TrayItem;
using testing::programName;

TEST_F(AppShellDesktop, runsOnceWithItsTrayMenuAndEndsCleanlyOnSigterm) {
    // A store of two macros: the first start's one, exported and imported again.
    ASSERT_EQ(runToEnd({"--export", (home / "one.quillory").string()}), 0);
    ASSERT_EQ(runToEnd({"--import", (home / "one.quillory").string()}), 0);
    setLaunchedBefore();

    SessionBus bus;
    ASSERT_TRUE(bus.connected());
    QuilloryProcess program(home, {});
    std::optional<std::string> owner, menuPath;
    ASSERT_TRUE(pumpUntil([&] { return (owner = bus.owner(programName)).has_value(); }, 30s))
        << "Quillory did not take its name on the bus: " << program.err();
    ASSERT_TRUE(pumpUntil([&] { return (menuPath = bus.findObject(*owner, "/", "com.canonical.dbusmenu")).has_value(); }, 30s))
        << "no tray menu was exported: " << program.err();

    auto byLabel = trayMenu(bus, *owner, *menuPath);
    for (const char* label : {"About Quillory", "New Macro", "Record New Macro", "Quick Launcher", "Edit Macro",
                              "Add Step", "Quit Quillory"})
        EXPECT_TRUE(byLabel.contains(label)) << label;
    EXPECT_EQ(byLabel["Quit Quillory"].shortcut, (std::vector<std::string>{"Super", "q"}));
    EXPECT_EQ(byLabel["New Macro"].shortcut, (std::vector<std::string>{"Super", "n"}));
    // The global hotkeys' items carry them as shortcuts.
    EXPECT_FALSE(byLabel["Quick Launcher"].shortcut.empty());
    EXPECT_FALSE(byLabel["Record New Macro"].shortcut.empty());
    EXPECT_FALSE(byLabel["Sign Up for the Newsletter"].visible);

    // Choosing About from the tray shows the About window, whose version and copyright the bus reads.
    ASSERT_TRUE(choose(bus, *owner, *menuPath, byLabel["About Quillory"]));
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    std::vector<std::string> texts;
    const auto shows = [&](const std::string& text) { return std::ranges::find(texts, text) != texts.end(); };
    EXPECT_TRUE(pumpUntil([&] {
        texts = accessibleTexts(*tree, program.pid());
        return shows("Version 1.0") && shows("Copyright © 2024 Quillory. All rights reserved.");
    }, 20s)) << "the About window's texts were not read: " << ::testing::PrintToString(texts);
    keepScreenshot("runsOnceWithItsTrayMenuAndEndsCleanlyOnSigterm");

    // A second start hands over to the first and ends at once.
    QuilloryProcess second(home, {});
    ASSERT_TRUE(pumpUntil([&] { return second.exited(); }, 10s)) << "the second start kept running";
    EXPECT_EQ(second.exitCode(), 0) << second.err();
    EXPECT_FALSE(program.exited()) << program.err();
    // One with a URL hands it to the first, which is asked to open it.
    QuilloryProcess withURL(home, {"quillory://run-macro/x"});
    ASSERT_TRUE(pumpUntil([&] { return withURL.exited(); }, 10s)) << "the start with a URL kept running";
    EXPECT_EQ(withURL.exitCode(), 0) << withURL.err();
    EXPECT_TRUE(pumpUntil([&] { return program.err().find("Opening URLs: [quillory://run-macro/x]") != std::string::npos; }, 10s))
        << program.err();

    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s)) << "SIGTERM did not end Quillory";
    EXPECT_EQ(program.exitCode(), 0) << program.err();
    std::string listing;
    ASSERT_EQ(runToEnd({"--list"}, &listing), 0);
    EXPECT_EQ(listing, "Untitled (0 steps)\nUntitled (0 steps)\n");
}

TEST_F(AppShellDesktop, aLaunchThatNeverFinishedMakesTheNextOneSaySoAndQuitWithStatusZero) {
    auto files = this->files();
    const auto sentinel = files.knownFolder(platform::KnownFolder::appState) / "safe-mode-sentinel";
    ASSERT_TRUE(files.createDirectories(sentinel.parent_path()));
    const std::string started = "boot started";
    ASSERT_TRUE(files.write(sentinel, std::span(reinterpret_cast<const std::uint8_t*>(started.data()), started.size())));

    QuilloryProcess program(home, {});
    ::Window alert = 0;
    ASSERT_TRUE(pumpUntil([&] { return (alert = shownWindowOf(program.pid())) != 0; }, 30s))
        << "no alert was shown: " << program.err();
    keepScreenshot("aLaunchThatNeverFinishedMakesTheNextOneSaySoAndQuitWithStatusZero");
    // Answered as a person would, once the alert has the keyboard.
    bool ended = false;
    for (int attempt = 0; attempt < 20 && !ended; ++attempt) {
        sendWindowManagerMessage(*connection, alert, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
        testing::pumpFor(300ms);
        pressReturn();
        ended = pumpUntil([&] { return program.exited(); }, 1s);
    }
    ASSERT_TRUE(ended) << "the alert's OK did not end Quillory: " << program.err();
    EXPECT_EQ(program.exitCode(), 0) << program.err();
    EXPECT_FALSE(files.exists(sentinel));
}

TEST_F(AppShellDesktop, theMainWindowComesBackOnALaterStartAndBecomesTheRecordingBarAtTheTopRight) {
    setLaunchedBefore();
    SessionBus bus;
    ASSERT_TRUE(bus.connected());
    QuilloryProcess program(home, {});
    ::Window main = 0;
    ASSERT_TRUE(pumpUntil([&] { return (main = shownWindowOf(program.pid())) != 0; }, 30s))
        << "the main window was not shown: " << program.err();
    // Made 700 × 500, the window grows to its content's minimum size.
    const auto normal = geometryOf(main);
    EXPECT_EQ(normal.width, 800);
    EXPECT_EQ(normal.height, 600);
    keepScreenshot("mainWindow");

    closeWindow(main);
    ASSERT_TRUE(pumpUntil([&] { return shownWindowOf(program.pid()) == 0; }, 10s)) << "the main window did not close";
    QuilloryProcess again(home, {});
    ASSERT_TRUE(pumpUntil([&] { return again.exited(); }, 10s)) << "the second start kept running";
    EXPECT_EQ(again.exitCode(), 0) << again.err();
    ASSERT_TRUE(pumpUntil([&] { return (main = shownWindowOf(program.pid())) != 0; }, 10s))
        << "a later start did not bring the main window back: " << program.err();

    std::optional<std::string> owner, menuPath;
    ASSERT_TRUE(pumpUntil([&] { return (owner = bus.owner(programName)).has_value(); }, 10s));
    ASSERT_TRUE(pumpUntil([&] { return (menuPath = bus.findObject(*owner, "/", "com.canonical.dbusmenu")).has_value(); }, 10s));
    auto byLabel = trayMenu(bus, *owner, *menuPath);
    ASSERT_TRUE(byLabel.contains("Record New Macro"));
    ASSERT_TRUE(choose(bus, *owner, *menuPath, byLabel["Record New Macro"]));
    Display* d = connection->display();
    const int screenWidth = DisplayWidth(d, DefaultScreen(d));
    Geometry bar;
    // The bar slides to its place at its final size: its place counts once it has landed.
    EXPECT_TRUE(pumpUntil([&] {
        const auto shown = shownWindowOf(program.pid());
        if (!shown) return false;
        bar = geometryOf(shown);
        return bar.width == 500 && bar.height == 300 && bar.x + bar.width == screenWidth - 10 && bar.y == 33;
    }, 15s)) << "the window did not become the recording bar: " << bar.width << "x" << bar.height << " " << program.err();
    // Ten points from the right edge and 33 below the top of the primary screen.
    EXPECT_EQ(bar.x + bar.width, screenWidth - 10);
    EXPECT_EQ(bar.y, 33);
    keepScreenshot("recordingBar");

    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
    EXPECT_EQ(program.exitCode(), 0) << program.err();
}

TEST_F(AppShellDesktop, aFirstLaunchShowsOnboardingAndNoTrayIcon) {
    SessionBus bus;
    ASSERT_TRUE(bus.connected());
    QuilloryProcess program(home, {});
    ASSERT_TRUE(pumpUntil([&] { return shownWindowOf(program.pid()) != 0; }, 30s))
        << "no onboarding window was shown: " << program.err();
    // Mapped is not drawn: the screenshot waits for the first page's heading.
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    EXPECT_TRUE(pumpUntil([&] {
        const auto texts = accessibleTexts(*tree, program.pid());
        return std::ranges::find(texts, "Welcome to Quillory") != texts.end();
    }, 20s))
        << "the onboarding window's first page was not drawn";
    testing::pumpFor(300ms);
    keepScreenshot("aFirstLaunchShowsOnboardingAndNoTrayIcon");
    const auto owner = bus.owner(programName);
    ASSERT_TRUE(owner);
    EXPECT_FALSE(bus.findObject(*owner, "/", "com.canonical.dbusmenu")) << "onboarding's last step makes the tray icon";
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
    EXPECT_EQ(program.exitCode(), 0) << program.err();
}

} // namespace
} // namespace quillory::x11
