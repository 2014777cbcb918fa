// Logging in with launch at login on: the session starts the autostart entry's command, the launcher starts
// Quillory with its main window closed, and Quillory tells the launcher to quit.

#include "app/testing/ProgramDesktopTesting.h"

#include "platform/posix/XdgLoginItems.h"

#include <gio/gdesktopappinfo.h>

#include <fstream>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;
using testing::SessionBus;

constexpr const char* launcherName = "com.quillory.QuilloryAutoLauncher";

class AutostartDesktop : public testing::ProgramDesktopTest {
protected:
    void TearDown() override {
        if (quillory > 0) ::kill(quillory, SIGTERM);
        if (launcher > 0) {
            ::kill(launcher, SIGKILL);
            ::waitpid(launcher, nullptr, 0);
        }
        ProgramDesktopTest::TearDown();
    }
    // The process that owns the name on the session bus.
    std::optional<pid_t> ownerPid(SessionBus& bus, const char* name) {
        GVariant* reply = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "GetConnectionUnixProcessID", g_variant_new("(s)", name));
        if (!reply) return std::nullopt;
        guint32 pid = 0;
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
        return static_cast<pid_t>(pid);
    }
    static std::vector<std::string> commandLineOf(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
        std::vector<std::string> words;
        for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
        return words;
    }

    pid_t launcher = 0, quillory = 0;
};

TEST_F(AutostartDesktop, loggingInStartsQuilloryWithItsWindowClosedAndTheLauncherQuitsOnceTold) {
    const auto launcherFile = std::filesystem::path(QUILLORY_EXECUTABLE).parent_path() / "QuilloryAutoLauncher";
    if (!std::filesystem::exists(launcherFile)) GTEST_SKIP() << "this tree builds no launcher";
    setLaunchedBefore();
    // Launch at login on: the program's own login-item service writes the entry for the launcher beside it.
    auto files = this->files();
    posix::XdgLoginItems items(files, launcherFile);
    ASSERT_TRUE(items.setEnabled(launcherName, true));
    const auto entry = items.autostartFolder() / (std::string(launcherName) + ".desktop");

    // The session reads the entry as the desktop's own parser does and starts its command.
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr) << "the desktop does not accept " << entry;
    GAppLaunchContext* context = g_app_launch_context_new();
    g_app_launch_context_setenv(context, "QUILLORY_HOME", home.c_str());
    GError* error = nullptr;
    const gboolean started = g_desktop_app_info_launch_uris_as_manager(
        info, nullptr, context, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
        [](GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<pid_t*>(data) = pid; }, &launcher, &error);
    g_object_unref(context);
    g_object_unref(info);
    ASSERT_TRUE(started) << (error ? error->message : "");
    ASSERT_GT(launcher, 0);

    // Quillory runs, started by the launcher with the one argument, its tray item there and no window shown.
    SessionBus bus;
    ASSERT_TRUE(bus.connected());
    std::string owner, menuPath;
    ASSERT_TRUE(findTray(bus, owner, menuPath)) << "Quillory did not start";
    quillory = ownerPid(bus, testing::programName).value_or(0);
    ASSERT_GT(quillory, 0);
    EXPECT_EQ(commandLineOf(quillory), (std::vector<std::string>{QUILLORY_EXECUTABLE, "isAutoLaunched"}));
    EXPECT_FALSE(trayMenu(bus, owner, menuPath).empty());

    // The launcher quits once Quillory has told it to, and gives up its name.
    int status = -1;
    EXPECT_TRUE(pumpUntil([&] { return ::waitpid(launcher, &status, WNOHANG) == launcher; }, 20s))
        << "the launcher is still waiting";
    if (WIFEXITED(status)) launcher = 0;
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_FALSE(bus.owner(launcherName).has_value());
    testing::pumpFor(1s);
    EXPECT_EQ(shownWindowOf(quillory), 0ul) << "the main window is open";
    keepScreenshot("loggedIn");

    ASSERT_EQ(::kill(quillory, SIGTERM), 0);
    EXPECT_TRUE(pumpUntil([&] { return !bus.owner(testing::programName).has_value(); }, 20s));
    quillory = 0;
}

} // namespace
} // namespace quillory::x11
