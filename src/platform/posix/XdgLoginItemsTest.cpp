#include "platform/posix/XdgLoginItems.h"

#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillory::posix {
namespace {

std::string execLine(const std::string& entry) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("Exec=")) return line.substr(5);
    return {};
}

TEST(XdgLoginItems, entryStartsTheLauncherAndGoesWhenTurnedOff) {
    TemporaryFolder home;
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
    TemporaryFolder home;
    PosixFileSystem files(platform::KnownFolders::underHome(home.path()));
    XdgLoginItems items(files, "/opt/q/QuilloryAutoLauncher");
    for (auto id : {"", "../evil", "a/b", ".hidden", "with space"}) EXPECT_FALSE(items.setEnabled(id, true)) << id;
    EXPECT_FALSE(XdgLoginItems(files, "relative/QuilloryAutoLauncher").setEnabled("l", true));
    EXPECT_FALSE(XdgLoginItems(files, "/opt/q\nExec=/bin/evil/QuilloryAutoLauncher").setEnabled("l", true));
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".config/autostart/l.desktop"));
}

TEST(XdgLoginItems, quotesWhatTheExecKeyWouldOtherwiseReadAsSyntax) {
    struct Case { const char* path; const char* exec; };
    const Case cases[] = {
        {"/home/a b/Quillory", R"("/home/a b/Quillory")"},
        {"/x/\"q\"", R"("/x/\\"q\\"")"},
        {"/x/$HOME`id`", R"("/x/\\$HOME\\`id\\`")"},
        {"/x/100%u", R"("/x/100%%u")"},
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

} // namespace
} // namespace quillory::posix
