// What other programs hand the running Quillory: links and files it cannot act on are said in its window, one
// notice at a time, and nothing they hold ends the program or touches the store.

#include "app/testing/ProgramDesktopTesting.h"

#include <sys/stat.h>

#include <algorithm>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using testing::pumpUntil;

class HandedOverRequestsDesktop : public testing::ProgramDesktopTest {
protected:
    // What GTK, GLib or our own last guard would say of text or calls that went wrong.
    static bool toolkitComplained(const std::string& err) {
        for (const char* said : {"Gtk-CRITICAL", "Gtk-WARNING", "GLib-CRITICAL", "GLib-WARNING", "GLib-GObject-",
                                 "Quillory-CRITICAL"})
            if (err.find(said) != std::string::npos) return true;
        return false;
    }
    // How many of the program's elements show `shown`.
    int countShowing(atspi::AtspiTree& tree, pid_t pid, const std::string& shown) {
        const auto texts = accessibleTexts(tree, pid);
        return static_cast<int>(std::ranges::count(texts, shown));
    }
};

TEST_F(HandedOverRequestsDesktop, hostileLinksAndRefusedFilesAreSaidOneAtATimeAndTheProgramLivesOn) {
    const auto good = home / "good.quillory";
    ASSERT_EQ(runToEnd({"--export", good.string()}), 0);
    setLaunchedBefore();
    const std::string stored = listing();

    auto files = this->files();
    const auto write = [&](const std::string& name, std::string_view content) {
        EXPECT_TRUE(files.write(home / name, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size())));
        return (home / name).string();
    };
    const auto damaged = write("damaged.quillory", "\x01\x02\x03");
    const auto empty = write("empty.quillory", "");
    // Sealed, but not under Quillory's key: the bytes of a good export with one of them changed.
    auto sealedBytes = files.read(good).value();
    sealedBytes[sealedBytes.size() / 2] ^= 0x5a;
    const auto wronglySealed = write("wrongly-sealed.quillory", std::string(sealedBytes.begin(), sealedBytes.end()));
    const auto folder = home / "folder.quillory";
    ASSERT_TRUE(files.createDirectories(folder));
    const auto pipe = home / "x.quillory";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    QuilloryProcess program(home, {});
    ASSERT_TRUE(pumpUntil([&] { return shownWindowOf(program.pid()) != 0; }, 30s))
        << "the main window was not shown: " << program.err();
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";

    const std::string notALink = " is not a Quillory link, or it is damaged.";
    struct Request {
        std::string handed, said;
    } requests[] = {
        {"quillory://run-macro-by-name/%ff%fe", "Quillory can't find a macro with the name \"\uFFFD\uFFFD\"."},
        {"quillory://run-macro-by-name/%ed%a0%80x", "Quillory can't find a macro with the name \"\uFFFD\uFFFD\uFFFDx\"."},
        {"quillory://run-macro-by-name/%c3%28%e2%82", "Quillory can't find a macro with the name \"\uFFFD(\uFFFD\"."},
        {"quillory://run-macro/not-an-id", "\"quillory://run-macro/not-an-id\"" + notALink},
        {"quillory://run-macro/", "\"quillory://run-macro/\"" + notALink},
        {"quillory://run-macro/%ff", "\"quillory://run-macro/%ff\"" + notALink},
        {"quillory://elsewhere/x", "\"quillory://elsewhere/x\"" + notALink},
        {"quillory:run-macro/x", "\"quillory:run-macro/x\"" + notALink},
        {"quillory://", "\"quillory://\"" + notALink},
        {damaged, damaged + " is not a Quillory export file, or it is damaged."},
        {empty, empty + " is not a Quillory export file, or it is damaged."},
        {wronglySealed, wronglySealed + " is not a Quillory export file, or it is damaged."},
        {(home / "missing.quillory").string(), "Cannot read " + (home / "missing.quillory").string() + ": no such file or folder."},
        {folder.string(), "Cannot read " + folder.string() + ": it is a folder."},
        {pipe.string(), "Cannot read " + pipe.string() + ": it is not a regular file."},
        {"/dev/zero", "Cannot read /dev/zero: it is not a regular file."},
    };
    for (const auto& request : requests) {
        QuilloryProcess handing(home, {request.handed});
        ASSERT_TRUE(pumpUntil([&] { return handing.exited(); }, 10s)) << request.handed << ": the hand-over kept running";
        EXPECT_EQ(handing.exitCode(), 0) << handing.err();
        const bool shown = pumpUntil([&] { return program.exited() || findShowing(*tree, program.pid(), request.said); }, 20s);
        ASSERT_FALSE(program.exited()) << request.handed << " ended the program: " << program.err();
        ASSERT_TRUE(shown) << request.handed << ": no notice said " << request.said << "; shown: "
                           << ::testing::PrintToString(accessibleTexts(*tree, program.pid()));
        if (&request == &requests[0]) keepScreenshot("notice");
        ASSERT_TRUE(press(*tree, program.pid(), "OK")) << request.handed;
        ASSERT_TRUE(pumpUntil([&] { return !findShowing(*tree, program.pid(), request.said); }, 10s))
            << request.handed << ": the notice stayed";
    }

    // Asked again and again, the same notice shows once.
    for (int i = 0; i < 3; ++i) {
        QuilloryProcess handing(home, {"quillory://run-macro-by-name/Nothing"});
        ASSERT_TRUE(pumpUntil([&] { return handing.exited(); }, 10s));
    }
    const std::string notFound = "Quillory can't find a macro with the name \"Nothing\".";
    ASSERT_TRUE(pumpUntil([&] { return findShowing(*tree, program.pid(), notFound).has_value(); }, 20s)) << program.err();
    testing::pumpFor(1s);
    EXPECT_EQ(countShowing(*tree, program.pid(), notFound), 1);
    ASSERT_TRUE(press(*tree, program.pid(), "OK"));

    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s)) << "SIGTERM did not end Quillory";
    EXPECT_EQ(program.exitCode(), 0) << program.err();
    EXPECT_FALSE(toolkitComplained(program.err())) << program.err();
    EXPECT_EQ(listing(), stored);
}

TEST_F(HandedOverRequestsDesktop, aStartRefusedForTheStoreLockSaysSoInAnAlert) {
    setLaunchedBefore();
    // Another Quillory, of another session, holds the store.
    auto files = this->files();
    const auto storeFolder = home / ".local" / "share" / "Quillory";
    ASSERT_TRUE(files.createDirectories(storeFolder));
    auto lock = files.lockFolder(storeFolder);
    ASSERT_TRUE(lock);

    QuilloryProcess program(home, {});
    ::Window alert = 0;
    ASSERT_TRUE(pumpUntil([&] { return program.exited() || (alert = shownWindowOf(program.pid())) != 0; }, 30s));
    ASSERT_NE(alert, 0u) << "no alert was shown: " << program.err();
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    const std::string said = "Another Quillory is using the store in " + storeFolder.string() + "; try again once it has ended.";
    EXPECT_TRUE(pumpUntil([&] { return findShowing(*tree, program.pid(), said).has_value(); }, 20s))
        << ::testing::PrintToString(accessibleTexts(*tree, program.pid()));
    keepScreenshot("refusedStart");
    ASSERT_TRUE(press(*tree, program.pid(), "OK"));
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s)) << "the alert's OK did not end Quillory";
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_NE(program.err().find("Quillory: Another Quillory is using the store in "), std::string::npos) << program.err();
    // Refused before it started its browser endpoint, whose port the running one holds.
    EXPECT_EQ(program.err().find("addressInUse"), std::string::npos) << program.err();
}

} // namespace
} // namespace quillory::x11
