// The shell's services used as a person uses them on a desktop: a macro's URL and an export file handed to the
// running program by a second start, the preferences window and the repeat prompt.

#include "app/ProgramDesktopTesting.h"

#include <algorithm>
#include <cstdio>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using testing::pumpFor;
using testing::pumpUntil;
using testing::SessionBus;
using testing::TrayItem;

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
    void quit(QuilloryProcess& program) {
        ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
        ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
        EXPECT_EQ(program.exitCode(), 0) << program.err();
    }

    SessionBus bus;
    std::string owner, menuPath;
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

} // namespace
} // namespace quillory::x11
