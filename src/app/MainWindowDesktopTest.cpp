// The main window used as a person uses it: Record pressed in the window, a short session in the test
// application, the double Escape, then Run pressed in the window.

#include "platform/x11/DesktopTesting.h"

#include "app/QuilloryProcessTesting.h"
#include "platform/atspi/AtspiTree.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixUserDefaults.h"

#include <X11/extensions/XTest.h>

#include <deque>
#include <filesystem>
#include <thread>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;

constexpr std::string_view programName = "com.quillory.Quillory";

class MainWindowDesktop : public testing::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        char folder[] = "/tmp/quillory-main-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        home = folder;
        const auto environment = [this](std::string_view name) -> std::optional<std::string> {
            if (name == "QUILLORY_HOME") return home.string();
            return std::nullopt;
        };
        auto folders = posix::knownFoldersFromEnvironment(environment, home);
        ASSERT_TRUE(folders);
        posix::PosixFileSystem files(*folders);
        const auto defaultsFile = posix::PosixUserDefaults::defaultsFile(files, programName);
        (void)files.createDirectories(defaultsFile.parent_path());
        posix::PosixUserDefaults(files, defaultsFile).set("hasBeenLaunchedBefore-2", platform::PlistValue(true));
    }
    void TearDown() override {
        DesktopTest::TearDown();
        if (!HasFailure()) std::filesystem::remove_all(home);
    }
    // The first element of the process's windows whose title is `title`, breadth first.
    std::optional<platform::AXElement> findTitled(atspi::AtspiTree& tree, pid_t pid, const std::string& title) {
        std::deque<platform::AXElement> queue{tree.application(pid)};
        for (int visited = 0; !queue.empty() && visited < 3000; ++visited) {
            const auto element = queue.front();
            queue.pop_front();
            auto value = tree.attribute(element, "AXTitle");
            if (auto* text = value ? std::get_if<std::string>(&*value) : nullptr; text && *text == title) return element;
            auto children = tree.attribute(element, "AXChildren");
            if (auto* list = children ? std::get_if<std::vector<platform::AXElement>>(&*children) : nullptr)
                queue.insert(queue.end(), list->begin(), list->end());
        }
        return std::nullopt;
    }
    bool press(atspi::AtspiTree& tree, pid_t pid, const std::string& title) {
        std::optional<platform::AXElement> found;
        if (!testing::pumpUntil([&] { return (found = findTitled(tree, pid, title)).has_value(); }, 20s)) return false;
        return tree.performAction(*found, "AXPress").has_value();
    }
    void pressKey(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(connection->display(), sym);
        XTestFakeKeyEvent(connection->display(), code, True, CurrentTime);
        XTestFakeKeyEvent(connection->display(), code, False, CurrentTime);
        XSync(connection->display(), False);
        std::this_thread::sleep_for(120ms);
    }
    void keepScreenshot(const std::string& name) {
        const char* dir = std::getenv("QUILLORY_SCREENSHOT_DIR");
        const std::string shot = std::string(dir ? dir : ".") + "/MainWindowDesktop." + name + ".png";
        (void)std::system(("import -window root '" + shot + "' 2>/dev/null").c_str());
    }
    std::string listing() {
        QuilloryProcess list(home, {"--list"});
        testing::pumpUntil([&] { return list.exited(); }, 20s);
        return list.out();
    }

    std::filesystem::path home;
};

TEST_F(MainWindowDesktop, recordPressedInTheWindowRecordsTheSessionAndRunReplaysIt) {
    QuilloryProcess program(home, {});
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    ASSERT_TRUE(testing::pumpUntil([&] { return findTitled(*tree, program.pid(), "Record").has_value(); }, 30s))
        << "the main window shows no Record button: " << program.err();
    keepScreenshot("before");

    startApp();
    ASSERT_TRUE(press(*tree, program.pid(), "Record")) << program.err();
    // The window turns into the recording bar once the recorder listens.
    testing::pumpFor(2500ms);
    focusApp();
    testing::pumpFor(500ms);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "hello"));
    ASSERT_TRUE(testing::pumpUntil([&] { return app->lastLine("text ") == "text hello"; })) << app->lastLine("text ").value_or("");
    keepScreenshot("recording");
    testing::pumpFor(800ms);
    for (int attempt = 0; attempt < 3 && listing().find("hello") == std::string::npos; ++attempt) {
        pressKey(XK_Escape);
        pressKey(XK_Escape);
        testing::pumpFor(2s);
    }
    EXPECT_NE(listing().find("hello"), std::string::npos) << listing() << program.err();
    keepScreenshot("after");

    // The application starts afresh, changed (elsewhere, smaller, its list reordered), and Run in the window types
    // the text into it again.
    app.reset();
    startApp({"--changed"});
    focusApp();
    ASSERT_TRUE(press(*tree, program.pid(), "Run")) << program.err();
    EXPECT_TRUE(testing::pumpUntil([&] { return app->lastLine("text ") == "text hello"; }, 30s))
        << app->lastLine("text ").value_or("") << program.err();

    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(testing::pumpUntil([&] { return program.exited(); }, 20s));
    EXPECT_EQ(program.exitCode(), 0) << program.err();
}

} // namespace
} // namespace quillory::x11
