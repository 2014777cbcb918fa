#include "platform/x11/testing/DesktopTesting.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/X11Workspace.h"

#include <gio/gio.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace quillory::x11 {

using platform::RunningApp;

class WorkspaceDesktop : public testing::DesktopTest {
protected:
    void SetUp() override {
        // GIO reads the entries once, on first use: the test's entry must be in place before.
        dataHome = entriesFolder().parent_path();
        std::filesystem::create_directories(dataHome / "applications");
        entryFile = dataHome / "applications" / "quillory-test-app.desktop";
        std::ofstream(entryFile) << "[Desktop Entry]\nType=Application\nName=Quillory Test App\nExec="
                                 << testing::TestAppProcess::path() << "\n";
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        DesktopTest::SetUp();
        workspace = std::make_unique<X11Workspace>(*connection, dispatcher, entries);
        windows = std::make_unique<X11WindowList>(*connection, entries);
    }
    void TearDown() override {
        DesktopTest::TearDown();
        std::filesystem::remove_all(dataHome);
    }
    static std::filesystem::path entriesFolder() {
        return std::filesystem::temp_directory_path() / ("quillory-entries-" + std::to_string(getpid())) / "applications";
    }
    std::optional<platform::WindowInfo> windowOf(platform::Pid pid) {
        for (const auto& w : windows->onScreenWindows().value_or(std::vector<platform::WindowInfo>{}))
            if (w.ownerPid == pid) return w;
        return std::nullopt;
    }
    bool frontmostIs(platform::Pid pid) {
        auto front = workspace->frontmostApplication();
        return front && front->pid == pid;
    }
    std::filesystem::path dataHome, entryFile;
    DesktopEntries entries;
    std::unique_ptr<X11Workspace> workspace;
    std::unique_ptr<X11WindowList> windows;
};

TEST_F(WorkspaceDesktop, anApplicationLaunchedByItsDesktopIdIsReportedRunningWithItsWindows) {
    ASSERT_EQ(workspace->urlForApplication("quillory-test-app"), entryFile);
    std::vector<RunningApp> launches;
    auto subscription = workspace->onDidLaunch([&](const RunningApp& launched) { launches.push_back(launched); });
    std::optional<std::optional<RunningApp>> result;
    workspace->openApplication(entryFile, {}, [&](std::optional<RunningApp> launched) { result = launched; });
    ASSERT_TRUE(testing::pumpUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result) << "the launch failed";
    const RunningApp started = **result;
    EXPECT_EQ(started.bundleId, "quillory-test-app");
    EXPECT_EQ(started.localizedName, "Quillory Test App");
    EXPECT_EQ(started.bundlePath, entryFile);
    auto running = workspace->runningApplications();
    EXPECT_TRUE(std::any_of(running.begin(), running.end(), [&](const RunningApp& a) { return a.pid == started.pid; }));
    ASSERT_TRUE(testing::pumpUntil([&] { return windowOf(started.pid).has_value(); }));
    EXPECT_EQ(windowOf(started.pid)->ownerName, "Quillory Test App");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].pid, started.pid);
    std::vector<platform::Pid> ended;
    auto ends = workspace->onDidTerminate([&](const RunningApp& gone) { ended.push_back(gone.pid); });
    kill(started.pid, SIGTERM);
    EXPECT_TRUE(testing::pumpUntil([&] { return !windowOf(started.pid) && !ended.empty(); }));
}

// Two members of the Firefox family: "firefox" (preferred, never running here) and "firefox-esr", which the
// test application stands in for.
class BrowserFamilyDesktop : public WorkspaceDesktop {
protected:
    void SetUp() override {
        std::filesystem::create_directories(entriesFolder());
        preferred = entriesFolder() / "firefox.desktop";
        std::ofstream(preferred) << "[Desktop Entry]\nType=Application\nName=Firefox\nExec=/bin/false\n";
        esr = entriesFolder() / "firefox-esr.desktop";
        std::ofstream(esr) << "[Desktop Entry]\nType=Application\nName=Firefox ESR\nStartupWMClass=quillory-gtk-test-app\nExec="
                           << testing::TestAppProcess::path() << "\n";
        WorkspaceDesktop::SetUp();
    }
    std::filesystem::path preferred, esr;
};

TEST_F(BrowserFamilyDesktop, aFamilyMemberIsKnownByItsFamilysIdentifierAndKeepsItsName) {
    // Nothing running: the first member installed, in the family's order.
    EXPECT_EQ(workspace->urlForApplication("org.mozilla.firefox"), preferred);
    std::optional<std::optional<RunningApp>> result;
    workspace->openApplication(esr, {}, [&](std::optional<RunningApp> launched) { result = launched; });
    ASSERT_TRUE(testing::pumpUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result) << "the launch failed";
    EXPECT_EQ((*result)->bundleId, "org.mozilla.firefox");
    EXPECT_EQ((*result)->localizedName, "Firefox ESR");
    ASSERT_TRUE(testing::pumpUntil([&] { return windowOf((*result)->pid).has_value(); }));
    EXPECT_EQ(windowOf((*result)->pid)->ownerName, "Firefox ESR");
    // Running: the member that runs.
    EXPECT_EQ(workspace->urlForApplication("org.mozilla.firefox"), esr);
    kill((*result)->pid, SIGTERM);
}

TEST_F(WorkspaceDesktop, aLaunchOfSomethingThatCannotStartReportsNone) {
    std::optional<std::optional<RunningApp>> result;
    workspace->openApplication(dataHome / "missing.desktop", {}, [&](std::optional<RunningApp> launched) { result = launched; });
    ASSERT_TRUE(testing::pumpUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

TEST_F(WorkspaceDesktop, windowsAndTheFrontmostApplicationFollowTheWindowManager) {
    startApp();
    testing::TestAppProcess other({"--title", "Other"});
    ASSERT_TRUE(testing::pumpUntil([&] { return windowOf(app->pid()) && windowOf(other.pid()); }));
    std::vector<platform::Pid> activations;
    auto subscription = workspace->onDidActivate([&](const RunningApp& a) { activations.push_back(a.pid); });

    // Activation: frontmost, first in the list, and announced.
    ASSERT_TRUE(workspace->activate(app->pid()));
    ASSERT_TRUE(testing::pumpUntil([&] { return frontmostIs(app->pid()); }));
    ASSERT_TRUE(workspace->activate(other.pid()));
    ASSERT_TRUE(testing::pumpUntil([&] { return frontmostIs(other.pid()); }));
    EXPECT_EQ(windows->onScreenWindows()->front().ownerPid, other.pid());
    EXPECT_TRUE(testing::pumpUntil([&] { return !activations.empty() && activations.back() == other.pid(); }));
    EXPECT_EQ(workspace->frontmostApplication()->bundleId, "quillory-test-app");

    // A move and a resize by the window manager.
    const auto window = static_cast<::Window>(windowOf(app->pid())->number);
    // The list gives the client area, where the application itself says it is. (The request is repeated: a window
    // manager may drop one that comes while it is still busy with the activation.)
    int tries = 0;
    ASSERT_TRUE(testing::pumpUntil([&] {
        if (tries++ % 200 == 0)
            sendWindowManagerMessage(*connection, window, "_NET_MOVERESIZE_WINDOW", {(0xF << 8) | (2 << 12), 100, 120, 600, 420});
        const auto bounds = windowOf(app->pid())->bounds;
        return bounds.size == Size{600, 420} && testing::reportedGeometry(*app, "window") == bounds;
    })) << windowOf(app->pid())->bounds.size.width;
    const auto moved = windowOf(app->pid())->bounds;
    EXPECT_NEAR(moved.origin.x, 100, 10); // the frame's border sits left of the client
    EXPECT_NEAR(moved.origin.y, 120, 40); // and its title bar above

    // Iconified: out of the list, hidden; shown again: back.
    workspace->hide(app->pid());
    ASSERT_TRUE(testing::pumpUntil([&] { return !windowOf(app->pid()); }));
    auto apps = workspace->runningApplications();
    auto hidden = std::find_if(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.pid == app->pid(); });
    ASSERT_NE(hidden, apps.end());
    EXPECT_TRUE(hidden->isHidden);
    workspace->unhide(app->pid());
    EXPECT_TRUE(testing::pumpUntil([&] { return windowOf(app->pid()).has_value(); }));
}

} // namespace quillory::x11

namespace quillory::x11 {

// The login-item launcher shows no window: it is found by its name on the session bus, and only while it holds it.
TEST_F(WorkspaceDesktop, aProgramWithNoWindowIsFoundByItsNameOnTheSessionBus) {
    constexpr const char* name = "com.quillory.QuilloryAutoLauncher";
    EXPECT_EQ(workspace->runningProgram(name), std::nullopt);
    bool owned = false;
    const guint id = g_bus_own_name(G_BUS_TYPE_SESSION, name, G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                    [](GDBusConnection*, const gchar*, gpointer data) { *static_cast<bool*>(data) = true; },
                                    nullptr, &owned, nullptr);
    ASSERT_TRUE(testing::pumpUntil([&] { return owned; })) << "the bus did not give the name";
    const auto found = workspace->runningProgram(name);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, getpid());
    EXPECT_EQ(found->bundleId, name);
    g_bus_unown_name(id);
    EXPECT_TRUE(testing::pumpUntil([&] { return !workspace->runningProgram(name); }));

    // A program with windows and no such name is still found by them.
    startApp();
    ASSERT_TRUE(testing::pumpUntil([&] { return workspace->runningProgram("quillory-test-app").has_value(); }));
    EXPECT_EQ(workspace->runningProgram("quillory-test-app")->pid, app->pid());
}

} // namespace quillory::x11
