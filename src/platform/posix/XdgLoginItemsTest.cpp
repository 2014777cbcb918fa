#include "platform/posix/XdgLoginItems.h"

#include "platform/posix/PosixFileSystem.h"
#include "platform/testing/TemporaryFolderTesting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#ifdef QUILLORY_TESTS_HAVE_GIO
#include <gio/gdesktopappinfo.h>
#include <sys/wait.h>
#endif

namespace quillory::posix {
namespace {

std::string execLine(const std::string& entry) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("Exec=")) return line.substr(5);
    return {};
}

TEST(XdgLoginItems, entryStartsTheLauncherAndGoesWhenTurnedOff) {
    testing::TemporaryFolder home;
    PosixFileSystem files(platform::KnownFolders::underHome(home.path()));
    XdgLoginItems items(files, "/opt/Quillory/bin/QuilloryAutoLauncher");
    const auto entry = home.path() / ".config/autostart/com.quillory.QuilloryAutoLauncher.desktop";

    EXPECT_TRUE(items.setEnabled("com.quillory.QuilloryAutoLauncher", false)); // nothing to remove
    ASSERT_TRUE(items.setEnabled("com.quillory.QuilloryAutoLauncher", true));
    std::ifstream in(entry);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(text.str().starts_with("[Desktop Entry]\nType=Application\n"));
    EXPECT_EQ(execLine(text.str()), "\"/opt/Quillory/bin/QuilloryAutoLauncher\"");
    EXPECT_TRUE(items.setEnabled("com.quillory.QuilloryAutoLauncher", true)); // again: replaced in place
    EXPECT_TRUE(items.setEnabled("com.quillory.QuilloryAutoLauncher", false));
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST(XdgLoginItems, refusesIdentifiersThatLeaveTheFolderAndPathsAnEntryCannotHold) {
    testing::TemporaryFolder home;
    PosixFileSystem files(platform::KnownFolders::underHome(home.path()));
    XdgLoginItems items(files, "/opt/q/QuilloryAutoLauncher");
    for (auto id : {"", "../evil", "a/b", ".hidden", "with space"}) EXPECT_FALSE(items.setEnabled(id, true)) << id;
    EXPECT_FALSE(XdgLoginItems(files, "relative/QuilloryAutoLauncher").setEnabled("l", true));
    EXPECT_FALSE(XdgLoginItems(files, "/opt/q\nExec=/bin/evil/QuilloryAutoLauncher").setEnabled("l", true));
    EXPECT_FALSE(XdgLoginItems(files, "/opt/100%u/QuilloryAutoLauncher").setEnabled("l", true));
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".config/autostart/l.desktop"));
}

TEST(XdgLoginItems, quotesWhatTheExecKeyWouldOtherwiseReadAsSyntax) {
    struct Case { const char* path; const char* exec; };
    const Case cases[] = {
        {"/home/a b/Quillory", R"("/home/a b/Quillory")"},
        {"/x/\"q\"", R"("/x/\\"q\\"")"},
        {"/x/$HOME`id`", R"("/x/\\$HOME\\`id\\`")"},
        {"/x/back\\slash", R"("/x/back\\\\slash")"},
    };
    for (const auto& c : cases) {
        auto entry = XdgLoginItems::desktopEntry("l", c.path);
        ASSERT_TRUE(entry) << c.path;
        EXPECT_EQ(execLine(*entry), c.exec) << c.path;
    }
}

TEST(XdgLoginItems, launcherLiesBesideTheRunningProgram) {
    auto launcher = XdgLoginItems::launcherBesideExecutable();
    ASSERT_TRUE(launcher);
    EXPECT_EQ(launcher->filename(), "QuilloryAutoLauncher");
    EXPECT_EQ(launcher->parent_path(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

#ifdef QUILLORY_TESTS_HAVE_GIO
TEST(XdgLoginItems, theDesktopStartsTheLauncherAtAPathFullOfSyntaxWithNoArguments) {
    testing::TemporaryFolder home;
    const auto folder = home.path() / "a b" / "$HOME `id` \"q\" \\";
    std::filesystem::create_directories(folder);
    const auto launcher = folder / "QuilloryAutoLauncher";
    std::ofstream(launcher) << "#!/bin/sh\necho \"$#\" > \"$0.ran\"\n";
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    PosixFileSystem files(platform::KnownFolders::underHome(home.path()));
    ASSERT_TRUE(XdgLoginItems(files, launcher).setEnabled("com.quillory.QuilloryAutoLauncher", true));

    const auto entry = home.path() / ".config/autostart/com.quillory.QuilloryAutoLauncher.desktop";
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_TRUE(info) << "the desktop does not read the entry";
    GPid pid = 0;
    GError* error = nullptr;
    const bool launched = g_desktop_app_info_launch_uris_as_manager(
        info, nullptr, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
        [](GDesktopAppInfo*, GPid started, gpointer data) { *static_cast<GPid*>(data) = started; }, &pid, &error);
    g_object_unref(info);
    ASSERT_TRUE(launched) << (error ? error->message : "");
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::ifstream ran(launcher.string() + ".ran");
    std::string arguments;
    std::getline(ran, arguments);
    EXPECT_EQ(arguments, "0") << "the launcher at " << launcher << " did not run as itself";
}
#endif

} // namespace
} // namespace quillory::posix
