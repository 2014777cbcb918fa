// The quick launcher as a user calls it up: its global hotkey pressed over another application while Quillory's
// main window is closed, part of a name typed, Return.

#include "app/ProgramDesktopTesting.h"

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using testing::pumpUntil;

class QuickLauncherDesktop : public testing::ProgramDesktopTest {};

TEST_F(QuickLauncherDesktop, itsHotkeyOpensItOverTheApplicationInFrontAndReturnRunsTheMatchIntoThatApplication) {
    ASSERT_TRUE(importMacros("[" + testing::typingMacroJson("Weekly report", "report") + "," +
                             testing::typingMacroJson("Signature", "Best regards") + "]"));
    setLaunchedBefore();
    QuilloryProcess program(home, {});
    ::Window main = 0;
    ASSERT_TRUE(pumpUntil([&] { return (main = shownWindowOf(program.pid())) != 0; }, 30s))
        << "the main window was not shown: " << program.err();
    closeWindow(main);
    ASSERT_TRUE(pumpUntil([&] { return shownWindowOf(program.pid()) == 0; }, 10s)) << "the main window did not close";

    startApp();
    focusApp();
    // ⌥⌘Space, the default: Command is Super on X.
    ::Window launcher = 0;
    for (int attempt = 0; attempt < 3 && !launcher; ++attempt) {
        pressChord({XK_Super_L, XK_Alt_L}, XK_space);
        pumpUntil([&] { return (launcher = shownWindowOf(program.pid())) != 0; }, 5s);
    }
    ASSERT_NE(launcher, 0u) << "the hotkey did not open the quick launcher: " << program.err();
    EXPECT_EQ(app->lastLine("key-press space"), std::nullopt) << "the hotkey reached the application";
    testing::pumpFor(500ms);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "sig"));
    testing::pumpFor(500ms);
    keepScreenshot("quickLauncher");
    EXPECT_EQ(app->lastLine("text "), std::nullopt) << "the typed query reached the application";

    pressReturn();
    EXPECT_TRUE(pumpUntil([&] { return app->lastLine("text ") == "text Best regards"; }, 30s))
        << app->lastLine("text ").value_or("(nothing typed)") << "\n" << program.err();
    EXPECT_TRUE(pumpUntil([&] { return shownWindowOf(program.pid()) == 0; }, 10s)) << "the quick launcher stayed open";

    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
    EXPECT_EQ(program.exitCode(), 0) << program.err();
}

} // namespace
} // namespace quillory::x11
