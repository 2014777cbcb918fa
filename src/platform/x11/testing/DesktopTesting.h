#pragma once

// Before the X headers, whose None macro would break it.
#include <gtest/gtest.h>

#include "TestAppProcess.h"
#include "core/Geometry.h"
#include "platform/x11/ClientWindows.h"
#include "platform/x11/GLibDispatcher.h"
#include "platform/x11/X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <glib.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace quillory::x11::testing {

using quillory::testing::pumpFor;
using quillory::testing::pumpUntil;
using quillory::testing::TestAppProcess;

// A widget's place on the screen as the application under test last reported it ("geometry NAME x y w h").
inline std::optional<Rect> reportedGeometry(const TestAppProcess& app, const std::string& name) {
    auto line = app.lastLine("geometry " + name + " ");
    if (!line) return std::nullopt;
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(line->c_str() + 10 + name.size(), "%d %d %d %d", &x, &y, &w, &h) != 4) return std::nullopt;
    return Rect{{double(x), double(y)}, {double(w), double(h)}};
}

// Loads an XKB layout ("us", "de", "fr") for the whole server, as a user switching layouts does.
inline bool loadLayout(const char* layout) {
    const std::string command = std::string("setxkbmap ") + layout;
    return std::system(command.c_str()) == 0;
}

// Types UTF-8 text the way a person at the current layout would: each character's own key, with Shift and AltGr
// held for its level. False at the first character no key of the layout types.
inline bool typeAsAPerson(X11Connection& connection, const std::string& text,
                          std::chrono::milliseconds between = std::chrono::milliseconds(15)) {
    Display* display = connection.display();
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L), altGr = XKeysymToKeycode(display, XK_ISO_Level3_Shift);
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        const KeySym wanted = xkb_utf32_to_keysym(g_utf8_get_char(p));
        KeyCode code = 0;
        int level = 0;
        for (int l = 0; l < 4 && !code; ++l)
            for (int k = 8; k < 256 && !code; ++k)
                if (XkbKeycodeToKeysym(display, static_cast<KeyCode>(k), state.group, l) == wanted) code = static_cast<KeyCode>(k), level = l;
        if (!code || (level >= 2 && !altGr)) return false;
        if (level & 1) XTestFakeKeyEvent(display, shift, True, CurrentTime);
        if (level & 2) XTestFakeKeyEvent(display, altGr, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (level & 2) XTestFakeKeyEvent(display, altGr, False, CurrentTime);
        if (level & 1) XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(between);
    }
    return true;
}

// A person's click: the pointer there, a pause, then a press held as a person holds it.
inline void clickAsAPerson(X11Connection& connection, Point at) {
    Display* display = connection.display();
    XTestFakeMotionEvent(display, -1, int(at.x), int(at.y), CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

// Where a test's screenshots go: the folder the harness names, else one beside the test program, never the
// working folder (which may be the source tree).
inline std::filesystem::path screenshotFolder() {
    if (const char* dir = std::getenv("QUILLORY_SCREENSHOT_DIR"); dir && *dir) return dir;
    std::error_code failed;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
    return (failed ? std::filesystem::temp_directory_path() : program.parent_path()) / "screenshots";
}

// Saves the whole screen as `<stem>.png` in the screenshot folder; its path, empty when none was taken.
inline std::string keepScreenshotOfScreen(const std::string& stem) {
    const auto folder = screenshotFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string shot = (folder / (stem + ".png")).string();
    const std::string command = "import -window root '" + shot + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    std::fprintf(stderr, "screenshot: %s\n", shot.c_str());
    return shot;
}

// A display connection on the test's own X server, the GLib dispatcher, and the application under test shown.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection = X11Connection::open();
        ASSERT_TRUE(connection) << "no X display";
        attachment = connection->attach(dispatcher);
    }
    void TearDown() override {
        if (!HasFailure() || !app) return;
        // While the application is still on the screen; the harness's own screenshot comes after it quit.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        (void)keepScreenshotOfScreen(std::string(test->test_suite_name()) + "." + test->name() + ".app");
        for (const auto& line : app->lines()) std::fprintf(stderr, "app: %s\n", line.c_str());
    }
    void startApp(std::vector<std::string> arguments = {}) {
        app = std::make_unique<TestAppProcess>(std::move(arguments));
        ASSERT_TRUE(app->started());
        ASSERT_TRUE(pumpUntil([&] { return reportedGeometry(*app, "Click Me").has_value(); })) << "the test application did not show";
    }
    // The application's top window, by its process id.
    ::Window appWindow() {
        for (auto w : clientWindowIds(*connection, false))
            if (windowPid(*connection, w) == app->pid()) return w;
        return 0;
    }
    // Asks the window manager to focus the application, as a pager would, and waits until its entry has the focus.
    // A loaded window manager lists a window before it has mapped it and may drop a request that came too early,
    // so the request waits for the window to be viewable and is made again each second until the entry has the
    // focus.
    void focusApp() {
        ::Window w = 0;
        ASSERT_TRUE(pumpUntil([&] {
            XWindowAttributes attributes{};
            return (w = appWindow()) != 0 && XGetWindowAttributes(connection->display(), w, &attributes) &&
                   attributes.map_state == IsViewable;
        }, std::chrono::seconds(30))) << "the application's window was never shown";
        bool focused = false;
        for (int ask = 0; ask < 30 && !focused; ++ask) {
            sendWindowManagerMessage(*connection, w, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
            focused = pumpUntil([&] { return app->hasLine("focus entry"); }, std::chrono::seconds(1));
        }
        ASSERT_TRUE(focused) << "the application did not take the focus";
    }
    Point centre(const std::string& widget) {
        auto frame = reportedGeometry(*app, widget);
        return frame ? Point{frame->midX(), frame->midY()} : Point{};
    }

    GLibDispatcher dispatcher{2};
    std::unique_ptr<X11Connection> connection;
    Subscription attachment;
    std::unique_ptr<TestAppProcess> app;
};

// Chromium showing one local page, with its renderer's accessibility forced on, on a profile of its own that
// goes away with it. `installed()` is false where the test machine has no Chromium.
class ChromiumProcess {
public:
    static bool installed() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }
    explicit ChromiumProcess(const std::string& pageHtml) {
        dir_ = std::filesystem::temp_directory_path() / ("quillory-chromium-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "profile");
        std::ofstream(dir_ / "page.html") << pageHtml;
        const std::string profile = "--user-data-dir=" + (dir_ / "profile").string();
        const std::string page = "file://" + (dir_ / "page.html").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            // Its complaints about the absent system bus would bury the test's own output.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::setenv("ACCESSIBILITY_ENABLED", "1", 1);
            ::execlp("chromium", "chromium", "--no-sandbox", "--force-renderer-accessibility", "--no-first-run",
                     "--no-default-browser-check", "--disable-gpu", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--password-store=basic", "--window-size=900,700",
                     profile.c_str(), page.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~ChromiumProcess() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

} // namespace quillory::x11::testing
