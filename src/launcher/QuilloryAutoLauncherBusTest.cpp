// The launcher executable on a session bus of its own, beside a stand-in Quillory that notes how it was started.

#include "platform/testing/TemporaryFolderTesting.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto patience = 10s;

class QuilloryAutoLauncherBusTest : public ::testing::Test {
protected:
    quillory::testing::TemporaryFolder tmp;
    fs::path folder = tmp / "my apps";
    fs::path launcher = folder / "QuilloryAutoLauncher";
    fs::path startedNote = folder / "started-with";
    GDBusConnection* bus = nullptr;
    std::vector<pid_t> children;

    void SetUp() override {
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(bus, nullptr) << "needs a session bus";
        fs::create_directories(folder);
        fs::copy_file(QUILLORY_AUTO_LAUNCHER, launcher);
        std::ofstream script(folder / "Quillory");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/started-with\"\n";
        script.close();
        fs::permissions(folder / "Quillory", fs::perms::owner_all);
    }
    void TearDown() override {
        for (pid_t pid : children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (bus) g_object_unref(bus);
    }

    pid_t startLauncher() {
        const std::string path = launcher.string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
        children.push_back(pid);
        return pid;
    }
    // The exit status once it has ended; none when it still runs after a while.
    std::optional<int> exitStatus(pid_t pid) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(children, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }
    bool ownName(const char* name) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!reply) return false;
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        return result == 1;
    }
    bool nameOwned(const char* name) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!reply) return false;
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        return owned;
    }
    void post(const char* name, const char* object) {
        g_dbus_connection_emit_signal(bus, nullptr, "/com/quillory/DistributedNotifications",
                                      "com.quillory.DistributedNotifications", "Posted",
                                      g_variant_new("(ss)", name, object), nullptr);
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    std::string startedWith() {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(startedNote);
            std::stringstream text;
            text << in.rdbuf();
            if (!text.str().empty()) return text.str();
            std::this_thread::sleep_for(20ms);
        }
        return {};
    }
    bool becomesOwned(const char* name) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (nameOwned(name)) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
};

TEST_F(QuilloryAutoLauncherBusTest, exitsAtOnceWhenQuilloryOwnsItsName) {
    ASSERT_TRUE(ownName("com.quillory.Quillory"));
    EXPECT_EQ(exitStatus(startLauncher()), 0);
    EXPECT_FALSE(fs::exists(startedNote));
}

TEST_F(QuilloryAutoLauncherBusTest, startsQuilloryBesideItselfAndWaitsUntilToldToQuit) {
    const pid_t pid = startLauncher();
    EXPECT_EQ(startedWith(), "isAutoLaunched\n");
    ASSERT_TRUE(becomesOwned("com.quillory.QuilloryAutoLauncher"));

    // A second launcher of the same session leaves it to the first.
    fs::remove(startedNote);
    EXPECT_EQ(exitStatus(startLauncher()), 0);
    EXPECT_FALSE(fs::exists(startedNote));

    post("killQuilloryAutoLauncher", "some.other.app");
    post("killQuilloryAutoLauncher", "com.quillory.Quillory");
    EXPECT_EQ(exitStatus(pid), 0);
    EXPECT_FALSE(nameOwned("com.quillory.QuilloryAutoLauncher"));
}

} // namespace
