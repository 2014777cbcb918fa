// The quick launcher as a user calls it up: its global hotkey pressed over another application while Quillory's
// main window is closed, part of a name typed, Return.

#include "app/testing/ProgramDesktopTesting.h"

#include <cstdlib>
#include <fstream>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using testing::pumpUntil;

class QuickLauncherDesktop : public testing::ProgramDesktopTest {
protected:
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        ProgramDesktopTest::TearDown();
    }

    // Starts the program, opens the launcher over the application, types `query` and keeps a screenshot.
    void look(const std::string& name, const std::string& query) {
        QuilloryProcess program(home, {});
        ::Window main = 0;
        ASSERT_TRUE(pumpUntil([&] { return (main = shownWindowOf(program.pid())) != 0; }, 30s)) << program.err();
        closeWindow(main);
        ASSERT_TRUE(pumpUntil([&] { return shownWindowOf(program.pid()) == 0; }, 10s));
        focusApp();
        ::Window launcher = 0;
        for (int attempt = 0; attempt < 3 && !launcher; ++attempt) {
            pressChord({XK_Super_L, XK_Alt_L}, XK_space);
            pumpUntil([&] { return (launcher = shownWindowOf(program.pid())) != 0; }, 5s);
        }
        ASSERT_NE(launcher, 0u) << program.err();
        // Empty and focused, the field still shows its placeholder.
        testing::pumpFor(500ms);
        keepScreenshot(name + "-empty");
        ASSERT_TRUE(testing::typeAsAPerson(*connection, query));
        // The second row, the one with a hotkey, selected.
        pressKey(XK_Down);
        testing::pumpFor(500ms);
        keepScreenshot(name);
        ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
        ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
    }
};

TEST_F(QuickLauncherDesktop, rowsWithAndWithoutAHotkeyInLightAndDark) {
    ASSERT_TRUE(importMacros("[" + testing::typingMacroJson("Signature", "Best regards") + "," +
                             testing::macroJson("Send summary", "", R"({"key":"p","modifiers":["control","alt"]})") +
                             "," + testing::typingMacroJson("Sort mail", "mail") + "]"));
    setLaunchedBefore();
    startApp();
    look("light", "s");
    const auto config = home / "dark-config";
    std::filesystem::create_directories(config / "gtk-3.0");
    std::ofstream(config / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-application-prefer-dark-theme=1\n";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    look("dark", "s");
}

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
