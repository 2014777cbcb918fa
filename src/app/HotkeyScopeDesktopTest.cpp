// A macro's hotkey set in the main window as a user sets it: the header's pill pressed and the chord typed, then
// the hotkey tied to one application through the scope picker's file sheet.

#include "app/testing/ProgramDesktopTesting.h"


namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using quillory::testing::TestAppProcess;
using testing::pumpUntil;

class HotkeyScopeDesktop : public testing::ProgramDesktopTest {
protected:
    void SetUp() override {
        ProgramDesktopTest::SetUp();
        dataHome = useOwnDataHome();
        setLaunchedBefore();
    }
    // Asks the window manager to bring the window forward until it is the active one.
    void bringForward(::Window window) {
        ASSERT_NE(window, 0u);
        bool active = false;
        for (int ask = 0; ask < 20 && !active; ++ask) {
            sendWindowManagerMessage(*connection, window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
            active = pumpUntil([&] { return activeWindow(*connection) == window; }, 1s);
        }
        ASSERT_TRUE(active) << "the window did not come forward";
        testing::pumpFor(300ms);
    }
    ::Window windowOf(pid_t pid) {
        for (auto w : clientWindowIds(*connection, false))
            if (windowPid(*connection, w) == pid) return w;
        return 0;
    }
    // The window class of the process's window, as the window manager lists it.
    std::string wmClassOf(pid_t pid) {
        for (const auto& window : clientWindows(*connection, false))
            if (window.pid == pid && !window.wmClass.empty()) return window.wmClass;
        return {};
    }
    void pressTheHotkey() { pressChord({XK_Control_L, XK_Alt_L}, XK_k); }

    std::filesystem::path dataHome;
};

TEST_F(HotkeyScopeDesktop, thePillRecordsTheChordWhichThenRunsTheMacroAndAScopeLimitsItToOneApplication) {
    startApp();
    const auto entry = dataHome / "applications" / "org.quillory.TestApp.desktop";
    // Found by its window class alone: the other application below runs the same executable under another class.
    // The toolkit lists only entries whose program is installed.
    std::string wmClass;
    ASSERT_TRUE(pumpUntil([&] { return !(wmClass = wmClassOf(app->pid())).empty(); })) << "the application's window has no class";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Quillory Test App\nExec=true\n"
                         << "StartupWMClass=" << wmClass << "\n";
    ASSERT_TRUE(importMacros("[" + testing::typingMacroJson("Signature", "Best regards") + "]"));
    // The imported macro follows the store's first one.
    setDefault("selectedMacroIndex", platform::PlistValue(std::int64_t{1}));

    QuilloryProcess program(home, {});
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    ASSERT_TRUE(press(*tree, program.pid(), "Set Hotkey")) << "no hotkey pill: " << program.err();
    ASSERT_TRUE(pumpUntil([&] { return findTitled(*tree, program.pid(), "Type Hotkey...").has_value(); }))
        << "the pill did not start recording";
    pressTheHotkey();
    ASSERT_TRUE(pumpUntil([&] { return findTitled(*tree, program.pid(), "⌃⌥K").has_value(); }))
        << "the pill did not take ⌃⌥K: " << ::testing::PrintToString(accessibleTexts(*tree, program.pid()));
    keepScreenshot("hotkeySet");

    // Anywhere: the chord runs the macro into the application in front and never reaches it.
    bringForward(appWindow());
    std::size_t from = app->lineCount();
    pressTheHotkey();
    ASSERT_TRUE(pumpUntil([&] { return app->lastLine("text ", from) == "text Best regards"; }, 30s))
        << app->lastLine("text ", from).value_or("(nothing typed)") << "\n" << program.err();
    EXPECT_EQ(app->lastLine("key-press k", from), std::nullopt);

    // Scoped to the test application through "Other..." and the sheet on the desktop-entry folders. The run left
    // the main window where it was.
    testing::pumpFor(1s);
    const ::Window main = shownWindowOf(program.pid());
    ASSERT_NE(main, 0u) << "the run put the main window away";
    bringForward(main);
    ASSERT_TRUE(press(*tree, program.pid(), "anywhere")) << "no scope picker";
    ASSERT_TRUE(pumpUntil([&] { return shownPopupOf(program.pid()).has_value(); })) << "the picker's menu did not open";
    testing::pumpFor(300ms);
    keepScreenshot("scopeMenu");
    // Its last item, "Other...", chosen with the keys.
    pressKey(XK_Up);
    pressReturn();
    ASSERT_TRUE(frameOfTitled(*tree, program.pid(), "Cancel")) << "no application sheet";
    testing::pumpFor(800ms);
    pressChord({XK_Control_L}, XK_l);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, entry.string()));
    testing::pumpFor(300ms);
    keepScreenshot("sheet");
    pressReturn();
    ASSERT_TRUE(pumpUntil([&] { return findTitled(*tree, program.pid(), "in Quillory Test App").has_value(); }))
        << "the scope did not become the test application: "
        << ::testing::PrintToString(accessibleTexts(*tree, program.pid()));
    keepScreenshot("scoped");

    // Another application in front: the chord is its own.
    TestAppProcess otherApp({"--class", "OtherApp", "--title", "Other App", "--at", "200", "200"});
    ASSERT_TRUE(otherApp.started());
    ASSERT_TRUE(pumpUntil([&] { return windowOf(otherApp.pid()) != 0 && otherApp.hasLine("ready"); }, 20s));
    bringForward(windowOf(otherApp.pid()));
    from = app->lineCount();
    const std::size_t otherFrom = otherApp.lineCount();
    pressTheHotkey();
    EXPECT_TRUE(pumpUntil([&] { return otherApp.lastLine("key-press k", otherFrom).has_value(); }))
        << "the chord did not reach the application in front";
    testing::pumpFor(1500ms);
    EXPECT_EQ(app->lastLine("text ", from), std::nullopt) << "the hotkey fired outside its application";
    EXPECT_EQ(otherApp.lastLine("text ", otherFrom), std::nullopt) << "the hotkey fired outside its application";

    // Its own application in front: the chord runs the macro.
    bringForward(appWindow());
    from = app->lineCount();
    pressTheHotkey();
    EXPECT_TRUE(pumpUntil([&] { return app->lastLine("text ", from) == "text Best regardsBest regards"; }, 30s))
        << app->lastLine("text ", from).value_or("(nothing typed)") << "\n" << program.err();

    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
    EXPECT_EQ(program.exitCode(), 0) << program.err();
    EXPECT_NE(listing().find("Signature (1 step)  ⌃⌥K\n"), std::string::npos) << "the hotkey was not saved";
}

} // namespace
} // namespace quillory::x11
