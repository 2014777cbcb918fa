// The shell's services used as a person uses them on a desktop: a macro's URL and export files opened by a start of
// the program, the preferences window and the repeat prompt.

#include "app/testing/ProgramDesktopTesting.h"

#include <algorithm>
#include <cstdio>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using testing::pumpFor;
using testing::pumpUntil;
using testing::SessionBus;

class ShellServicesDesktop : public testing::ProgramDesktopTest {
protected:
    void SetUp() override {
        ProgramDesktopTest::SetUp();
        setLaunchedBefore();
    }
    std::size_t clicks() {
        const auto lines = app->lines();
        return std::size_t(std::count(lines.begin(), lines.end(), "clicked Click Me"));
    }
    // A person's click on the test application's widget.
    void click(const std::string& widget) {
        const Point at = centre(widget);
        Display* d = connection->display();
        XTestFakeMotionEvent(d, -1, int(at.x), int(at.y), CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
    }
    // `Quillory --record NAME` of one click on the test application's button, ended by the double Escape.
    void recordAClick(const std::string& name) {
        focusApp();
        QuilloryProcess recorder(home, {"--record", name});
        ASSERT_TRUE(pumpUntil([&] { return recorder.err().find("Recording into") != std::string::npos; }, 20s)) << recorder.err();
        pumpFor(1500ms);
        const auto before = clicks();
        click("Click Me");
        ASSERT_TRUE(pumpUntil([&] { return clicks() == before + 1; })) << "the click did not reach the application";
        pumpFor(800ms);
        for (int attempt = 0; attempt < 3 && !recorder.exited(); ++attempt) {
            pressKey(XK_Escape);
            pressKey(XK_Escape);
            pumpUntil([&] { return recorder.exited(); }, 10s);
        }
        ASSERT_TRUE(recorder.exited()) << recorder.err();
        ASSERT_NE(listing().find(name + " (1 step)"), std::string::npos) << listing();
    }
    // The running program with its tray menu exported.
    std::unique_ptr<QuilloryProcess> startProgram() {
        auto program = std::make_unique<QuilloryProcess>(home, std::vector<std::string>{});
        EXPECT_TRUE(findTray(bus, owner, menuPath)) << "no tray menu: " << program->err();
        return program;
    }
    bool chooseInTray(const std::string& label) {
        auto items = trayMenu(bus, owner, menuPath);
        const auto found = items.find(label);
        if (found == items.end()) return false;
        return choose(bus, owner, menuPath, found->second);
    }
    // A second start with these arguments hands them over and ends at once.
    void startAgainWith(const std::string& argument) {
        QuilloryProcess second(home, {argument});
        ASSERT_TRUE(pumpUntil([&] { return second.exited(); }, 20s)) << "the second start kept running";
        EXPECT_EQ(second.exitCode(), 0);
    }
    static std::string clipboard() {
        std::string text;
        if (FILE* pipe = popen("xclip -o -selection clipboard 2>/dev/null", "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
            pclose(pipe);
        }
        return text;
    }
    // The chord pressed as a person presses it: the modifiers down, the key, then all up.
    void pressChord(std::vector<KeySym> modifiers, KeySym key) {
        Display* d = connection->display();
        for (auto m : modifiers) XTestFakeKeyEvent(d, XKeysymToKeycode(d, m), True, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(150ms);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), True, CurrentTime);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), False, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(150ms);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) XTestFakeKeyEvent(d, XKeysymToKeycode(d, *m), False, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(150ms);
    }
    // How many windows of the process the window manager shows.
    std::size_t shownWindowCount(pid_t pid) {
        std::size_t count = 0;
        for (auto w : clientWindowIds(*connection, false)) {
            XWindowAttributes attributes{};
            if (windowPid(*connection, w) == pid && XGetWindowAttributes(connection->display(), w, &attributes) &&
                attributes.map_state == IsViewable)
                ++count;
        }
        return count;
    }
    bool shows(atspi::AtspiTree& tree, pid_t pid, const std::string& text) {
        const auto texts = accessibleTexts(tree, pid);
        return std::ranges::find(texts, text) != texts.end();
    }
    void quit(QuilloryProcess& program) {
        ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
        ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
        EXPECT_EQ(program.exitCode(), 0) << program.err();
    }

    SessionBus bus;
    std::string owner, menuPath;
    // Where a shown text of the program is on the screen.
    std::optional<Rect> frameOfShown(atspi::AtspiTree& tree, pid_t pid, const std::string& text) {
        auto element = findShowing(tree, pid, text);
        if (!element) return std::nullopt;
        auto frame = tree.attribute(*element, "AXFrame");
        if (!frame || !std::holds_alternative<Rect>(*frame)) return std::nullopt;
        return std::get<Rect>(*frame);
    }
};

TEST_F(ShellServicesDesktop, aMacrosURLOpenedByASecondStartRunsItInTheRunningProgram) {
    startApp();
    recordAClick("Clicks");
    auto program = startProgram();
    ASSERT_TRUE(pumpUntil([&] { return shownWindowOf(program->pid()) != 0; }, 30s)) << program->err();
    keepScreenshot("mainWindow");

    std::string url;
    ASSERT_TRUE(chooseInTray("Copy Macro URL"));
    ASSERT_TRUE(pumpUntil([&] { return (url = clipboard()).starts_with("quillory://run-macro/"); }, 10s)) << url;

    const auto before = clicks();
    focusApp();
    startAgainWith(url);
    EXPECT_TRUE(pumpUntil([&] { return clicks() == before + 1; }, 30s)) << url << "\n" << program->err();
    keepScreenshot("afterTheRun");
    quit(*program);
}

TEST_F(ShellServicesDesktop, exportFilesOpenedByTheFirstStartAndByASecondOneAreImported) {
    // A file of one macro: the first start's own.
    const auto one = home / "one.quillory";
    ASSERT_EQ(runToEnd({"--export", one.string()}), 0);

    // With no instance running, the start with a file runs the program and imports the file.
    std::vector<std::string> withFile{(std::filesystem::path(QUILLORY_SOURCE_DIR) / "examples/Welcome.quillory").string()};
    QuilloryProcess program(home, withFile);
    ASSERT_TRUE(findTray(bus, owner, menuPath)) << "no tray menu: " << program.err();
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    EXPECT_TRUE(pumpUntil([&] { return shows(*tree, program.pid(), "Say hello"); }, 20s)) << program.err();
    EXPECT_TRUE(pumpUntil([&] { return listing().find("Say hello (4 steps)") != std::string::npos; }, 20s)) << listing();
    EXPECT_NE(listing().find("Every kind of step (20 steps)"), std::string::npos) << listing();
    keepScreenshot("imported");

    // A second start hands its file to the running program.
    startAgainWith(one.string());
    EXPECT_TRUE(pumpUntil([&] {
        const auto list = listing();
        return list.find("Untitled (0 steps)") != list.rfind("Untitled (0 steps)");
    }, 20s)) << listing();
    quit(program);
}

TEST_F(ShellServicesDesktop, preferencesFromTheTrayChangeAHotkeyThatWorksAtOnceAndTheLoginItem) {
    startApp();
    auto program = startProgram();
    ASSERT_TRUE(pumpUntil([&] { return shownWindowOf(program->pid()) != 0; }, 30s)) << program->err();
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";

    ASSERT_TRUE(chooseInTray("Preferences…"));
    std::optional<platform::AXElement> label;
    ASSERT_TRUE(pumpUntil([&] { return (label = findShowing(*tree, program->pid(), "Activate quick launcher:")).has_value(); }, 20s))
        << "the preferences window did not show: " << program->err();
    for (const char* text : {"Global Hotkeys", "Settings", "Sync", "Browser extensions", "Experimental Features",
                             "Quillory Preferences"})
        EXPECT_TRUE(shows(*tree, program->pid(), text)) << text;
    // The content starts below the header and its close button, and a check box is the theme's own small one.
    const auto frameOf = [&](const std::string& text) { return frameOfShown(*tree, program->pid(), text); };
    const auto title = frameOf("Quillory Preferences"), heading = frameOf("Global Hotkeys"), box = frameOf("Launch at login");
    ASSERT_TRUE(title && heading && box);
    EXPECT_GE(heading->minY() - title->minY(), 28) << "the first heading sits under the header";
    EXPECT_LE(box->size.height, 50) << "the check box is drawn oversized (its well's padding included)";
    keepScreenshot("preferences");

    // The pill beside the row's label records the chord pressed next.
    auto row = tree->attribute(*label, "AXParent");
    ASSERT_TRUE(row);
    auto children = tree->attribute(std::get<platform::AXElement>(*row), "AXChildren");
    auto* list = children ? std::get_if<std::vector<platform::AXElement>>(&*children) : nullptr;
    ASSERT_TRUE(list && list->size() == 2);
    const auto pill = list->back();
    ASSERT_TRUE(tree->performAction(pill, "AXPress"));
    ASSERT_TRUE(pumpUntil([&] { return text(*tree, pill, "AXTitle") == "Type Hotkey..."; }, 10s)) << text(*tree, pill, "AXTitle").value_or("");
    pressChord({XK_Control_L, XK_Alt_L}, XK_k);
    ASSERT_TRUE(pumpUntil([&] { return text(*tree, pill, "AXTitle") != "Type Hotkey..."; }, 10s));
    const auto chordText = text(*tree, pill, "AXTitle").value_or("");
    EXPECT_NE(chordText.find("K"), std::string::npos) << chordText;
    keepScreenshot("hotkeyChanged");

    // Over another application the new chord opens the quick launcher.
    focusApp();
    const auto windowsBefore = shownWindowCount(program->pid());
    pressChord({XK_Control_L, XK_Alt_L}, XK_k);
    EXPECT_TRUE(pumpUntil([&] { return shownWindowCount(program->pid()) > windowsBefore; }, 10s))
        << "the changed hotkey did not open the quick launcher: " << program->err();
    keepScreenshot("quickLauncher");
    pressKey(XK_Escape);

    // "Launch at login" writes the autostart entry at once, and takes it away again.
    const auto autostart = files().knownFolder(platform::KnownFolder::applicationSupport) / "autostart";
    const auto entries = [&] {
        std::size_t count = 0;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(autostart, ignored))
            count += entry.path().extension() == ".desktop";
        return count;
    };
    ASSERT_EQ(entries(), 0u);
    ASSERT_TRUE(press(*tree, program->pid(), "Launch at login"));
    EXPECT_TRUE(pumpUntil([&] { return entries() == 1; }, 10s)) << autostart;
    ASSERT_TRUE(press(*tree, program->pid(), "Launch at login"));
    EXPECT_TRUE(pumpUntil([&] { return entries() == 0; }, 10s)) << autostart;
    quit(*program);
}

TEST_F(ShellServicesDesktop, theRepeatPromptWithThreeRunsTheMacroThreeTimes) {
    startApp();
    recordAClick("Clicks");
    auto program = startProgram();
    ASSERT_TRUE(pumpUntil([&] { return shownWindowOf(program->pid()) != 0; }, 30s)) << program->err();
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";

    // The prompt takes the keyboard from the application in front, which gets it back when the prompt closes.
    focusApp();
    ASSERT_TRUE(chooseInTray("Repeat Selected Macro…"));
    ASSERT_TRUE(pumpUntil([&] { return shows(*tree, program->pid(), "Repeat ") && shows(*tree, program->pid(), "time"); }, 20s))
        << "no repeat prompt: " << ::testing::PrintToString(accessibleTexts(*tree, program->pid()));
    // The arrows step the count through the prompt's own key monitor, and the field keeps the keyboard.
    pressKey(XK_Up);
    pressKey(XK_Up);
    ASSERT_TRUE(pumpUntil([&] { return shows(*tree, program->pid(), "3"); }, 10s))
        << ::testing::PrintToString(accessibleTexts(*tree, program->pid()));
    EXPECT_TRUE(shows(*tree, program->pid(), "times"));
    // Typing goes on after the stepped number.
    pressKey(XK_5);
    EXPECT_TRUE(pumpUntil([&] { return shows(*tree, program->pid(), "35"); }, 10s))
        << ::testing::PrintToString(accessibleTexts(*tree, program->pid()));
    pressKey(XK_BackSpace);
    ASSERT_TRUE(pumpUntil([&] { return shows(*tree, program->pid(), "3"); }, 10s));
    // The bare count field is as wide as its digits, so "times" fits inside the 268-point prompt.
    const auto frameOf = [&](const std::string& text) { return frameOfShown(*tree, program->pid(), text); };
    const auto repeatLabel = frameOf("Repeat "), timesLabel = frameOf("times");
    ASSERT_TRUE(repeatLabel && timesLabel);
    EXPECT_LE(timesLabel->maxX() - repeatLabel->minX(), 268 - 16) << "\"times\" runs past the prompt's edge";
    keepScreenshot("repeatPrompt");

    const auto before = clicks();
    pressReturn();
    EXPECT_TRUE(pumpUntil([&] { return clicks() >= before + 3; }, 40s)) << clicks() - before << " runs; " << home << "\n" << program->err();
    pumpFor(1s);
    EXPECT_EQ(clicks(), before + 3);
    keepScreenshot("repeated");
    quit(*program);
}

} // namespace
} // namespace quillory::x11
