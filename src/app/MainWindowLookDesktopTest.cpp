// The main window as a person first sees it, with the example macros imported: the list on the left, the selected
// macro's header and steps on the right, in the light and the dark colour scheme.

#include "app/testing/ProgramDesktopTesting.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;

class MainWindowLookDesktop : public testing::ProgramDesktopTest {
protected:
    void SetUp() override {
        ProgramDesktopTest::SetUp();
        ASSERT_EQ(runToEnd({"--import", std::string(QUILLORY_SOURCE_DIR) + "/examples/Welcome.quillory"}), 0);
        setLaunchedBefore();
        setDefault("selectedMacroIndex", platform::PlistValue(1));
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        ProgramDesktopTest::TearDown();
    }

    // Starts the program, waits for its window's header and keeps a screenshot of it.
    void look(const std::string& name) {
        QuilloryProcess program(home, {});
        auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
        ASSERT_TRUE(tree) << "no accessibility bus";
        ASSERT_TRUE(testing::pumpUntil([&] { return findTitled(*tree, program.pid(), "More").has_value(); }, 30s))
            << "the main window shows no header: " << program.err();
        const auto texts = accessibleTexts(*tree, program.pid());
        for (const char* shown : {"Untitled", "Say hello", "Every kind of step", "New Macro", "Record", "Run"})
            EXPECT_NE(std::ranges::find(texts, std::string(shown)), texts.end()) << shown;
        // The editor page has drawn its steps by then.
        testing::pumpFor(2s);
        keepScreenshot(name);
    }
};

TEST_F(MainWindowLookDesktop, theListBesideTheSelectedMacrosHeaderAndStepsInLightAndDark) {
    look("light");
    // The toolkit's dark preference, as a desktop without a settings portal gives it.
    const auto config = home / "dark-config";
    std::filesystem::create_directories(config / "gtk-3.0");
    std::ofstream(config / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-application-prefer-dark-theme=1\n";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    look("dark");
}

} // namespace
} // namespace quillory::x11
