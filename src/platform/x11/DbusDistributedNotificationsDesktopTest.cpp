#include "platform/x11/testing/DesktopTesting.h"
#include "platform/x11/DbusDistributedNotifications.h"

#include <fstream>
#include <sstream>

namespace quillory::x11 {
namespace {

using testing::pumpFor;
using testing::pumpUntil;

// Another program of the session posts through the bus tool, with an argument vector.
bool postFromAnotherProcess(const char* name, const char* object) {
    const std::string n = std::string("'") + name + "'", o = std::string("'") + object + "'";
    const std::string signal = std::string(DbusDistributedNotifications::interfaceName) + "." + DbusDistributedNotifications::signalName;
    const gchar* argv[] = {"gdbus", "emit", "--session", "--object-path", DbusDistributedNotifications::objectPath,
                           "--signal", signal.c_str(), n.c_str(), o.c_str(), nullptr};
    gint status = -1;
    return g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                        nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DbusDistributedNotifications, theLaunchersQuitRequestCrossesProcessesWithItsObjectFilter) {
    GLibDispatcher dispatcher{1};
    auto notifications = DbusDistributedNotifications::connectToSessionBus();
    ASSERT_TRUE(notifications) << "no session bus";
    std::vector<std::string> forLauncher, anySender;
    auto launcher = notifications->observe("killQuilloryAutoLauncher", "com.quillory.Quillory",
                                           [&](std::string_view o) { forLauncher.emplace_back(o); });
    auto any = notifications->observe("killQuilloryAutoLauncher", std::nullopt, [&](std::string_view o) { anySender.emplace_back(o); });
    auto other = notifications->observe("somethingElse", std::nullopt, [&](std::string_view o) { anySender.emplace_back(o); });

    ASSERT_TRUE(postFromAnotherProcess("killQuilloryAutoLauncher", "some.other.app"));
    ASSERT_TRUE(postFromAnotherProcess("killQuilloryAutoLauncher", "com.quillory.Quillory"));
    ASSERT_TRUE(pumpUntil([&] { return anySender.size() == 2; }));
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(anySender, (std::vector<std::string>{"some.other.app", "com.quillory.Quillory"}));
    EXPECT_EQ(forLauncher, std::vector<std::string>{"com.quillory.Quillory"});

    // A cancelled observer hears nothing more; the program's own posts reach the others.
    launcher.cancel();
    notifications->post("killQuilloryAutoLauncher", "com.quillory.Quillory");
    ASSERT_TRUE(pumpUntil([&] { return anySender.size() == 3; }));
    EXPECT_EQ(forLauncher.size(), 1u);
}

TEST(DbusDistributedNotifications, aPostReachesAnotherProcessOnTheBus) {
    GLibDispatcher dispatcher{1};
    auto notifications = DbusDistributedNotifications::connectToSessionBus();
    ASSERT_TRUE(notifications);
    const std::string log = (std::filesystem::temp_directory_path() / ("quillory-monitor-" + std::to_string(getpid()))).string();
    const std::string rule = std::string("type='signal',interface='") + DbusDistributedNotifications::interfaceName + "'";
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    g_subprocess_launcher_set_stdout_file_path(launcher, log.c_str());
    GSubprocess* monitor = g_subprocess_launcher_spawn(launcher, nullptr, "dbus-monitor", "--session", rule.c_str(), nullptr);
    g_object_unref(launcher);
    ASSERT_TRUE(monitor);
    // It announces itself with the name the bus gave it once it listens.
    ASSERT_TRUE(pumpUntil([&] { return fileText(log).find("NameAcquired") != std::string::npos; }));

    notifications->post("killQuilloryAutoLauncher", "com.quillory.Quillory");
    const bool heard = pumpUntil([&] {
        auto text = fileText(log);
        return text.find("killQuilloryAutoLauncher") != std::string::npos && text.find("com.quillory.Quillory") != std::string::npos;
    });
    g_subprocess_force_exit(monitor);
    g_object_unref(monitor);
    const auto text = fileText(log);
    std::filesystem::remove(log);
    EXPECT_TRUE(heard) << text;
}

} // namespace
} // namespace quillory::x11
