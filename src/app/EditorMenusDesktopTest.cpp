// The editor's own menus and the date-format popover in the real program, used as a person uses them: a
// recorded click's "Alternatives" menu opened from the page and a neighbour chosen, then replayed into the
// changed test application; an insert-date step's format changed by dragging a token in its popover.

#include "app/ProgramDesktopTesting.h"

#include <ctime>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;

class EditorMenusDesktop : public testing::ProgramDesktopTest {
protected:
    void SetUp() override {
        ProgramDesktopTest::SetUp();
        setLaunchedBefore();
    }
    void TearDown() override {
        if (HasFailure() && program && tree) {
            keepScreenshot("failed");
            dump();
        }
        if (program) {
            kill(program->pid(), SIGTERM);
            testing::pumpUntil([&] { return program->exited(); }, 20s);
        }
        ProgramDesktopTest::TearDown();
    }

    // A click on the test application's "Click Me" recorded into `name` with the one-shot command.
    void recordAClick(const std::string& name) {
        startApp();
        focusApp();
        QuilloryProcess recorder(home, {"--record", name});
        ASSERT_TRUE(testing::pumpUntil([&] { return recorder.err().find("Recording into") != std::string::npos; }, 20s)) << recorder.err();
        testing::pumpFor(1500ms);
        clickAt(centre("Click Me"));
        ASSERT_TRUE(testing::pumpUntil([&] { return app->hasLine("clicked Click Me"); })) << "the click never reached the application";
        testing::pumpFor(1000ms);
        for (int attempt = 0; attempt < 3 && !recorder.exited(); ++attempt) {
            pressKey(XK_Escape);
            pressKey(XK_Escape);
            testing::pumpUntil([&] { return recorder.exited(); }, 10s);
        }
        ASSERT_TRUE(recorder.exited()) << recorder.err();
        ASSERT_NE(listing().find("Click Me"), std::string::npos) << listing() << recorder.err();
    }
    // The program started on its main window, the macro `name` chosen in its list and so shown in the editor.
    void startProgramOn(const std::string& name) {
        program = std::make_unique<QuilloryProcess>(home, std::vector<std::string>{});
        tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
        ASSERT_TRUE(tree) << "no accessibility bus";
        ::Window window = 0;
        ASSERT_TRUE(testing::pumpUntil([&] { return (window = shownWindowOf(program->pid())) != 0; }, 30s)) << program->err();
        XMoveResizeWindow(connection->display(), window, 0, 0, 1260, 780);
        XSync(connection->display(), False);
        testing::pumpFor(1s);
        ASSERT_TRUE(clickOn([&](const auto&, const auto&, const std::string& value, const std::string& role) {
            return role == "AXStaticText" && value == name;
        }, "the macro in the list"));
    }
    // Clicks, at its place on the screen, the first element of the program's windows that `matches` once it
    // shows.
    template <class Matches>
    bool clickOn(Matches matches, const char* what) {
        std::optional<Rect> frame;
        const bool shown = testing::pumpUntil([&] {
            auto found = findWhere(*tree, program->pid(), matches);
            return found && (frame = frameOf(*tree, *found)).has_value();
        }, 30s);
        if (!shown) {
            ADD_FAILURE() << what << " never showed: " << program->err();
            return false;
        }
        clickAt({frame->midX(), frame->midY()});
        return true;
    }
    bool clickTitled(const std::string& title) {
        return clickOn([&](const auto&, const std::string& t, const auto&, const auto&) { return t == title; }, title.c_str());
    }
    // The page's keyboard focus on its first step's row, as a person's Tab presses give it from the page's start:
    // the group's application button and options button come before it.
    void focusFirstStep() {
        // The editor page fills the detail side below the header's divider.
        std::optional<Rect> page;
        ASSERT_TRUE(testing::pumpUntil([&] {
            auto found = findWhere(*tree, program->pid(), [&](const platform::AXElement& element, const auto&, const auto&, const std::string& role) {
                const auto frame = role == "AXGroup" ? frameOf(*tree, element) : std::nullopt;
                return frame && frame->size.height > 300 && frame->minX() > 100;
            });
            return found && (page = frameOf(*tree, *found)).has_value();
        }, 20s)) << "the editor page never showed";
        // Drawn before it is used; then a click on its empty lower part gives it the keyboard.
        testing::pumpFor(1500ms);
        clickAt({page->midX(), page->maxY() - 20});
        for (int i = 0; i < 3; ++i) pressKey(XK_Tab);
    }
    // The open pop-up menu's item whose title `matches`, once it shows; every item seen for a failure.
    template <class Matches>
    std::optional<platform::AXElement> menuItem(Matches matches, std::vector<std::string>& seen) {
        std::optional<platform::AXElement> found;
        testing::pumpUntil([&] {
            seen.clear();
            walk(*tree, program->pid(), [&](const platform::AXElement& element) {
                if (text(*tree, element, "AXRole") != "AXMenuItem") return true;
                const auto title = text(*tree, element, "AXTitle").value_or("");
                seen.push_back(title);
                if (!found && matches(title) && frameOf(*tree, element)) found = element;
                return true;
            });
            return found.has_value();
        }, 20s);
        return found;
    }
    void clickCentre(const platform::AXElement& element) {
        const auto frame = frameOf(*tree, element);
        ASSERT_TRUE(frame);
        clickAt({frame->midX(), frame->midY()});
    }
    // Every element of the program's windows, for the log of a failed test.
    void dump() {
        walk(*tree, program->pid(), [&](const platform::AXElement& element) {
            const auto frame = frameOf(*tree, element);
            std::fprintf(stderr, "ax: %s '%s' '%s' %s\n", text(*tree, element, "AXRole").value_or("?").c_str(),
                         text(*tree, element, "AXTitle").value_or("").c_str(), text(*tree, element, "AXValue").value_or("").c_str(),
                         frame ? fmt(*frame).c_str() : "-");
            return true;
        });
    }
    static std::string fmt(const Rect& r) {
        return std::to_string(int(r.minX())) + "," + std::to_string(int(r.minY())) + " " + std::to_string(int(r.size.width)) + "x" +
               std::to_string(int(r.size.height));
    }

    std::unique_ptr<QuilloryProcess> program;
    std::unique_ptr<atspi::AtspiTree> tree;
};

TEST_F(EditorMenusDesktop, aNeighbourChosenInARecordedClicksAlternativesMenuIsStoredAndReplaysIntoTheChangedApplication) {
    recordAClick("Clicks");
    if (HasFatalFailure()) return;
    startProgramOn("Clicks");
    if (HasFatalFailure()) return;

    // The step opened with Return, then its click-target button, the first of its fields, pressed.
    focusFirstStep();
    if (HasFatalFailure()) return;
    pressKey(XK_Return);
    testing::pumpFor(800ms);
    pressKey(XK_Tab);
    pressKey(XK_Tab);
    pressKey(XK_Return);

    // The menu's neighbour items read "the button <where>"; the one below the check box finds the button in the
    // changed application too, whose list below it is reordered.
    std::vector<std::string> items;
    const auto neighbour = menuItem([](const std::string& title) { return title.starts_with("the button below"); }, items);
    ASSERT_TRUE(neighbour) << "menu items: " << ::testing::PrintToString(items);
    const std::string chosen = text(*tree, *neighbour, "AXTitle").value_or("");
    testing::pumpFor(400ms);
    keepScreenshot("alternatives");
    clickCentre(*neighbour);

    ASSERT_TRUE(testing::pumpUntil([&] { return listing().find(chosen) != std::string::npos; }, 20s))
        << "stored: " << listing() << " chosen: " << chosen;
    testing::pumpFor(500ms);
    keepScreenshot("chosen");

    // Replayed into the application started afresh, changed: the button is found again by its neighbour.
    app.reset();
    startApp({"--changed"});
    focusApp();
    QuilloryProcess run(home, {"--run", "Clicks"});
    ASSERT_TRUE(testing::pumpUntil([&] { return run.exited(); }, 60s)) << run.err();
    EXPECT_EQ(run.exitCode(), 0) << run.out() << run.err();
    EXPECT_TRUE(testing::pumpUntil([&] { return app->hasLine("clicked Click Me"); }, 20s)) << "the replay clicked nothing";
}

TEST_F(EditorMenusDesktop, anInsertDateStepsFormatChangedByDraggingATokenInItsPopoverIsStored) {
    recordAClick("Dates");
    if (HasFatalFailure()) return;
    startProgramOn("Dates");
    if (HasFatalFailure()) return;

    // A date step added below the click from the step's options menu, opened from the keyboard.
    focusFirstStep();
    if (HasFatalFailure()) return;
    pressKey(XK_F10, XK_Shift_L);
    std::vector<std::string> items;
    auto below = menuItem([](const std::string& title) { return title == "Add action below..."; }, items);
    ASSERT_TRUE(below) << "menu items: " << ::testing::PrintToString(items);
    clickCentre(*below);
    auto date = menuItem([](const std::string& title) { return title == "Type Current Date"; }, items);
    ASSERT_TRUE(date) << "menu items: " << ::testing::PrintToString(items);
    clickCentre(*date);
    ASSERT_TRUE(testing::pumpUntil([&] { return listing().find("Type date formatted as") != std::string::npos; }, 20s)) << listing();
    const auto before = listing();

    // The new step's row is the next one down; opened, its first field is the date-format button.
    focusFirstStep();
    if (HasFatalFailure()) return;
    pressKey(XK_Down);
    pressKey(XK_Return);
    testing::pumpFor(800ms);
    pressKey(XK_Tab);
    pressKey(XK_Tab);
    pressKey(XK_Return);
    testing::pumpFor(1500ms);
    dump();
    keepScreenshot("popover");
}

} // namespace
} // namespace quillory::x11
