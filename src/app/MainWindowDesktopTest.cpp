// The main window used as a person uses it: Record pressed in the window, a short session in the test
// application, the double Escape, Run pressed in the window, Record again declined; then the macro exported
// through the save sheet, opened by a start in a fresh home, and run there without its application.

#include "app/testing/ProgramDesktopTesting.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <algorithm>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;

class MainWindowDesktop : public testing::ProgramDesktopTest {
protected:
    void SetUp() override {
        ProgramDesktopTest::SetUp();
        setLaunchedBefore();
    }
    bool shows(atspi::AtspiTree& tree, pid_t pid, const std::string& wanted) {
        const auto texts = accessibleTexts(tree, pid);
        return std::ranges::any_of(texts, [&](const std::string& t) { return t.find(wanted) != std::string::npos; });
    }
    std::string shownTexts(atspi::AtspiTree& tree, pid_t pid) {
        std::string all;
        for (const auto& t : accessibleTexts(tree, pid)) all += "[" + t + "] ";
        return all;
    }
    // The process's shown windows that are attached to another of its windows, as a sheet is to the main window.
    std::vector<::Window> sheetsOf(pid_t pid) {
        Display* d = connection->display();
        std::vector<::Window> shown, sheets;
        for (auto w : clientWindowIds(*connection, false)) {
            XWindowAttributes attributes{};
            if (windowPid(*connection, w) == pid && XGetWindowAttributes(d, w, &attributes) &&
                attributes.map_state == IsViewable)
                shown.push_back(w);
        }
        for (auto w : shown) {
            ::Window parent = 0;
            if (XGetTransientForHint(d, w, &parent) && std::ranges::find(shown, parent) != shown.end())
                sheets.push_back(w);
        }
        return sheets;
    }
    void quit(QuilloryProcess& program) {
        ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
        ASSERT_TRUE(testing::pumpUntil([&] { return program.exited(); }, 20s));
        EXPECT_EQ(program.exitCode(), 0) << program.err();
    }
};

TEST_F(MainWindowDesktop, aRecordedMacroRunsExportsThroughTheSaveSheetAndOpensInAFreshHome) {
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    std::filesystem::create_directories(home / "Desktop");
    const auto exported = home / "Desktop" / "Exported hello.quillory";
    {
        QuilloryProcess program(home, {});
        ASSERT_TRUE(testing::pumpUntil([&] { return findTitled(*tree, program.pid(), "Record").has_value(); }, 30s))
            << "the main window shows no Record button: " << program.err();
        keepScreenshot("before");

        startApp();
        ASSERT_TRUE(press(*tree, program.pid(), "Record")) << program.err();
        // The window turns into the recording bar once the recorder listens.
        testing::pumpFor(2500ms);
        focusApp();
        testing::pumpFor(500ms);
        ASSERT_TRUE(testing::typeAsAPerson(*connection, "hello"));
        ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("text ") == "text hello"; }))
            << app->lastLine("text ").value_or("");
        // After the recorder's throttle: the bar shows the step.
        testing::pumpFor(800ms);
        keepScreenshot("recording");
        for (int attempt = 0; attempt < 3 && listing().find("hello") == std::string::npos; ++attempt) {
            pressKey(XK_Escape);
            pressKey(XK_Escape);
            testing::pumpFor(2s);
        }
        // Only what the person did: the typed text, after the switch from Quillory's window to the application
        // when the recording bar had the focus; the stopping Escapes and the focus the keyboard grab took and
        // gave back are no steps.
        const std::string onlyTheTypedText = "Type \"hello\" (1 step)\n  1. Type \"hello\"\n";
        const std::string switchThenText = "Type \"hello\" (2 steps)\n  1. Switch to ";
        const auto isOnlyWhatWasDone = [&](const std::string& listed) {
            if (listed == onlyTheTypedText) return true;
            const auto lastStep = listed.rfind("\n  2. ");
            return listed.starts_with(switchThenText) && lastStep != std::string::npos &&
                   listed.substr(lastStep) == "\n  2. Type \"hello\"\n" &&
                   listed.find('\n', switchThenText.size()) == lastStep;
        };
        EXPECT_TRUE(testing::pumpUntil([&] { return isOnlyWhatWasDone(listing()); }, 10s)) << listing();
        keepScreenshot("after");

        // The application starts afresh, changed (elsewhere, smaller, its list reordered), and Run in the window
        // types the text into it again.
        app.reset();
        startApp({"--changed"});
        focusApp();
        ASSERT_TRUE(press(*tree, program.pid(), "Run")) << program.err();
        EXPECT_TRUE(testing::pumpUntil([&] { return app->lastLine("text ") == "text hello"; }, 30s))
            << app->lastLine("text ").value_or("") << program.err();
        app.reset();

        // Record again on the macro that now has a step: the window asks first, with its check box, and Cancel
        // leaves the macro as it was.
        const auto recorded = listing();
        ASSERT_TRUE(press(*tree, program.pid(), "Record")) << program.err();
        EXPECT_TRUE(testing::pumpUntil([&] { return shows(*tree, program.pid(), "Are you sure you want to re-record this macro?"); }, 20s))
            << shownTexts(*tree, program.pid());
        EXPECT_TRUE(shows(*tree, program.pid(), "Don't show this message again")) << shownTexts(*tree, program.pid());
        EXPECT_EQ(sheetsOf(program.pid()).size(), 1u);
        keepScreenshot("rerecord");
        ASSERT_TRUE(press(*tree, program.pid(), "Cancel"));
        EXPECT_TRUE(testing::pumpUntil([&] { return sheetsOf(program.pid()).empty(); }, 10s));
        EXPECT_EQ(listing(), recorded);

        // The tray's Export Macro… item opens the save sheet on the window; the person types a name and Return.
        testing::SessionBus bus;
        ASSERT_TRUE(bus.connected());
        std::string owner, menuPath;
        ASSERT_TRUE(findTray(bus, owner, menuPath)) << program.err();
        const auto items = trayMenu(bus, owner, menuPath);
        ASSERT_TRUE(items.contains("Export Macro…"));
        ASSERT_TRUE(choose(bus, owner, menuPath, items.at("Export Macro…")));
        ASSERT_TRUE(testing::pumpUntil([&] { return findTitled(*tree, program.pid(), "Save").has_value(); }, 20s))
            << shownTexts(*tree, program.pid());
        // It proposes the macro's name, which the recording suggested from its steps.
        EXPECT_TRUE(testing::pumpUntil([&] { return shows(*tree, program.pid(), "Type \"hello\".quillory"); }, 5s))
            << shownTexts(*tree, program.pid());
        EXPECT_EQ(sheetsOf(program.pid()).size(), 1u);
        testing::pumpFor(500ms);
        pressKey(XK_a, XK_Control_L);
        ASSERT_TRUE(testing::typeAsAPerson(*connection, "Exported hello"));
        keepScreenshot("export");
        pressReturn();
        EXPECT_TRUE(testing::pumpUntil([&] { return std::filesystem::exists(exported); }, 20s))
            << shownTexts(*tree, program.pid());
        quit(program);
    }
    ASSERT_TRUE(std::filesystem::exists(exported));

    // A fresh home, launched before as well: the program started with the file imports it and says what needs
    // attention (the application the steps type into is not there).
    home = freshHome();
    ASSERT_FALSE(home.empty());
    setLaunchedBefore();
    EXPECT_EQ(listing().find("hello"), std::string::npos);
    QuilloryProcess program(home, {exported.string()});
    EXPECT_TRUE(testing::pumpUntil([&] { return listing().find("hello") != std::string::npos; }, 20s)) << listing();
    EXPECT_TRUE(testing::pumpUntil([&] { return shows(*tree, program.pid(), "There were some issues during import"); }, 20s))
        << shownTexts(*tree, program.pid());
    EXPECT_TRUE(shows(*tree, program.pid(),
                      "The imported macro requires Quillory-gtk-test-app, which you don't have installed"))
        << shownTexts(*tree, program.pid());
    EXPECT_EQ(sheetsOf(program.pid()).size(), 1u);
    keepScreenshot("imported");
    ASSERT_TRUE(press(*tree, program.pid(), "OK"));
    EXPECT_TRUE(testing::pumpUntil([&] { return sheetsOf(program.pid()).empty(); }, 10s));

    // Run, with the application gone: the runner asks, in a sheet on the main window, and Stop Macro ends the run.
    ASSERT_TRUE(press(*tree, program.pid(), "Run")) << program.err();
    EXPECT_TRUE(testing::pumpUntil([&] { return shows(*tree, program.pid(), "Quillory-gtk-test-app isn't open"); }, 20s))
        << shownTexts(*tree, program.pid());
    EXPECT_EQ(sheetsOf(program.pid()).size(), 1u);
    keepScreenshot("run-failure");
    ASSERT_TRUE(press(*tree, program.pid(), "Stop Macro"));
    EXPECT_TRUE(testing::pumpUntil([&] { return sheetsOf(program.pid()).empty(); }, 10s));

    // A later start with the same file hands it to the running program, which imports it once more.
    const auto mentions = [&] {
        const auto listed = listing();
        std::size_t count = 0;
        for (auto at = listed.find("hello"); at != std::string::npos; at = listed.find("hello", at + 1)) ++count;
        return count;
    };
    const auto once = mentions();
    EXPECT_EQ(runToEnd({exported.string()}), 0);
    EXPECT_TRUE(testing::pumpUntil([&] { return mentions() == 2 * once; }, 20s)) << listing();
    EXPECT_TRUE(press(*tree, program.pid(), "OK")) << "the second import has the same finding";
    quit(program);
}

} // namespace
} // namespace quillory::x11
