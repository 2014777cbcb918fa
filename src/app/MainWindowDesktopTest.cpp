// The main window used as a person uses it: Record pressed in the window, a short session in the test
// application, the double Escape, then Run pressed in the window.

#include "app/ProgramDesktopTesting.h"

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;

class MainWindowDesktop : public testing::ProgramDesktopTest {
protected:
    void SetUp() override {
        ProgramDesktopTest::SetUp();
        setLaunchedBefore();
    }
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
