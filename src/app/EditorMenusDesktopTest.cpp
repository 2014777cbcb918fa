// The editor's own menus and the date-format popover in the real program, used as a person uses them: a
// recorded click's "Alternatives" menu opened from the page and a neighbour chosen, then replayed into the
// changed test application; an insert-date step's format changed by dragging a token in its popover.

#include "app/testing/ProgramDesktopTesting.h"

#include <cmath>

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
            EXPECT_TRUE(testing::pumpUntil([&] { return program->exited(); }, 20s));
            EXPECT_EQ(program->exitCode(), 0) << program->err();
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
    // A click recorded into `name` and shown in the editor, its step opened with Return and its click-target button,
    // the first of its fields, pressed: the open menu's item for the button below the check box.
    std::optional<platform::AXElement> neighbourInTheAlternativesMenu(const std::string& name) {
        recordAClick(name);
        if (HasFatalFailure()) return std::nullopt;
        startProgramOn(name);
        if (HasFatalFailure()) return std::nullopt;
        focusFirstStep();
        if (HasFatalFailure()) return std::nullopt;
        pressKey(XK_Return);
        testing::pumpFor(800ms);
        pressKey(XK_Tab);
        pressKey(XK_Tab);
        pressKey(XK_Return);
        std::vector<std::string> items;
        auto neighbour = menuItem([](const std::string& title) { return title.starts_with("the button below"); }, items);
        if (!neighbour) ADD_FAILURE() << "no neighbour among the menu items: " << ::testing::PrintToString(items);
        return neighbour;
    }
    // The program started on its main window, the macro `name` chosen in its list and so shown in the editor.
    void startProgramOn(const std::string& name) {
        program = std::make_unique<QuilloryProcess>(home, std::vector<std::string>{});
        tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
        ASSERT_TRUE(tree) << "no accessibility bus";
        ::Window window = 0;
        ASSERT_TRUE(testing::pumpUntil([&] { return (window = shownWindowOf(program->pid())) != 0; }, 30s)) << program->err();
        // Room for the list, the editor and the menus and popovers it opens.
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
    // the group's application button and options button come before it. The page's own elements are not on the
    // accessibility bus, so it is used from the keyboard, as its hint line offers; the menus and the popover it
    // opens are the program's own and are found there.
    void focusFirstStep() {
        // The editor page fills the detail side below the header's divider.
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
    // The open pop-up menu's item whose title `matches`, once it shows outside `opener` (the menu whose item opened
    // its submenu: a closed submenu's items lie at their opener); every item seen for a failure.
    template <class Matches>
    std::optional<platform::AXElement> menuItem(Matches matches, std::vector<std::string>& seen, std::optional<Rect> opener = {}) {
        std::optional<platform::AXElement> found;
        testing::pumpUntil([&] {
            seen.clear();
            walk(*tree, program->pid(), [&](const platform::AXElement& element) {
                if (text(*tree, element, "AXRole") != "AXMenuItem") return true;
                const auto title = text(*tree, element, "AXTitle").value_or("");
                seen.push_back(title);
                const auto frame = matches(title) ? frameOf(*tree, element) : std::nullopt;
                const bool atOpener = frame && opener && frame->midY() >= opener->minY() && frame->midY() <= opener->maxY() &&
                                      frame->midX() >= opener->minX() && frame->midX() <= opener->maxX();
                if (!found && frame && !atOpener) found = element;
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
    std::optional<Rect> page;
};

TEST_F(EditorMenusDesktop, aNeighbourChosenInARecordedClicksAlternativesMenuIsStoredAndReplaysIntoTheChangedApplication) {
    // The menu's neighbour items read "the button <where>"; the one below the check box finds the button in the
    // changed application too, whose list below it is reordered.
    const auto neighbour = neighbourInTheAlternativesMenu("Clicks");
    if (HasFatalFailure() || !neighbour) return;
    const std::string chosen = text(*tree, *neighbour, "AXTitle").value_or("");
    // Where the page asked for it: over the page, below the button.
    const auto item = frameOf(*tree, *neighbour);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->minX() >= page->minX() && item->minY() >= page->minY()) << fmt(*item) << " page " << fmt(*page);
    testing::pumpFor(400ms);
    keepScreenshot("alternatives");
    clickCentre(*neighbour);

    ASSERT_TRUE(testing::pumpUntil([&] { return listing().find(chosen) != std::string::npos; }, 20s))
        << "stored: " << listing() << " chosen: " << chosen;
    testing::pumpFor(500ms);
    keepScreenshot("chosen");

    // Replayed into the application started afresh, changed (elsewhere, smaller, its list reordered): the button
    // is found again by its neighbour.
    app.reset();
    startApp({"--changed"});
    focusApp();
    // Run in the window, as the one-shot command would find the store in use.
    ASSERT_TRUE(press(*tree, program->pid(), "Run")) << program->err();
    EXPECT_TRUE(testing::pumpUntil([&] { return app->hasLine("clicked Click Me"); }, 20s)) << "the replay clicked nothing";
}

// A change inside one step, undone, shows in the page at once, and the next edit of the step keeps the undone state.
TEST_F(EditorMenusDesktop, anUndoneNeighbourChoiceLeavesThePageAndTheNextEditKeepsTheOldTarget) {
    const auto neighbour = neighbourInTheAlternativesMenu("Neighbour");
    if (HasFatalFailure() || !neighbour) return;
    const std::string chosen = text(*tree, *neighbour, "AXTitle").value_or("");
    clickCentre(*neighbour);
    ASSERT_TRUE(testing::pumpUntil([&] { return listing().find(chosen) != std::string::npos; }, 20s)) << listing();
    const auto shows = [&](const std::string& what) {
        return findWhere(*tree, program->pid(), [&](const platform::AXElement&, const std::string& title, const std::string&,
                                                   const std::string& role) {
                   return role == "AXButton" && title.starts_with("Click: ") && title.find(what) != std::string::npos;
               }).has_value();
    };
    ASSERT_TRUE(testing::pumpUntil([&] { return shows(chosen); }, 10s)) << "the page does not show the choice";

    testing::pumpFor(500ms);
    pressKey(XK_z, XK_Control_L);
    EXPECT_TRUE(testing::pumpUntil([&] { return listing().find(chosen) == std::string::npos; }, 20s))
        << "Undo left the choice in the store: " << listing();
    EXPECT_TRUE(testing::pumpUntil([&] { return shows("Click Me"); }, 10s)) << "the page still shows the undone choice";
    keepScreenshot("undone");

    // Another field of the same step: the store keeps the old target.
    const auto shift = findWhere(*tree, program->pid(), [](const platform::AXElement&, const std::string& title,
                                                           const std::string&, const std::string& role) {
        return role == "AXCheckBox" && title == "Shift";
    });
    ASSERT_TRUE(shift) << "no Shift box in the step's editor: " << ::testing::PrintToString(accessibleTexts(*tree, program->pid()));
    const auto box = frameOf(*tree, *shift);
    ASSERT_TRUE(box);
    clickCentre(*shift);
    ASSERT_TRUE(testing::pumpUntil([&] { return listing().find("Shift") != std::string::npos || listing().find("\u21E7") != std::string::npos; }, 10s))
        << "the Shift box changed nothing: " << listing();
    testing::pumpFor(2s);
    EXPECT_EQ(listing().find(chosen), std::string::npos) << "the edit brought the undone choice back: " << listing();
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
    const auto options = frameOf(*tree, *below);
    clickCentre(*below);
    auto date = menuItem([](const std::string& title) { return title == "Type Current Date"; }, items,
                         Rect{{options->minX(), 0}, {options->size.width, 10000}});
    ASSERT_TRUE(date) << "menu items: " << ::testing::PrintToString(items);
    clickCentre(*date);
    ASSERT_TRUE(testing::pumpUntil([&] { return listing().find("Type date formatted as") != std::string::npos; }, 20s)) << listing();
    const auto before = listing();

    // The keyboard is back on the first step's row once the menu has closed. The new step's row is the next one
    // down; opened, its first field is the date-format button.
    testing::pumpFor(800ms);
    pressKey(XK_Down);
    pressKey(XK_Return);
    testing::pumpFor(800ms);
    pressKey(XK_Tab);
    pressKey(XK_Tab);
    pressKey(XK_Return);

    // In the popover: the weekday prototype's chip, right of its label, and the main field above the help text,
    // whose last entry ends it.
    std::optional<Rect> weekday, help, fieldEnd;
    ASSERT_TRUE(testing::pumpUntil([&] {
        std::optional<Rect> label;
        std::vector<Rect> texts, entries;
        walk(*tree, program->pid(), [&](const platform::AXElement& element) {
            const auto role = text(*tree, element, "AXRole").value_or("");
            const auto value = text(*tree, element, "AXValue").value_or("");
            const auto frame = role == "AXStaticText" || role == "AXTextField" ? frameOf(*tree, element) : std::nullopt;
            if (!frame) return true;
            if (value == "Day of week") label = frame;
            if (value == "Drag date elements to create a custom format") help = frame;
            if (role == "AXStaticText" && !value.empty()) texts.push_back(*frame);
            if (role == "AXTextField") entries.push_back(*frame);
            return true;
        });
        weekday.reset();
        fieldEnd.reset();
        if (!label || !help) return false;
        for (const auto& t : texts)
            if (std::abs(t.midY() - label->midY()) < 6 && t.minX() > label->maxX() && (!weekday || t.minX() < weekday->minX())) weekday = t;
        for (const auto& e : entries)
            if (e.maxY() <= help->minY() && e.minX() >= help->minX() - 20 && (!fieldEnd || e.maxX() > fieldEnd->maxX())) fieldEnd = e;
        return weekday && fieldEnd;
    }, 20s)) << "the popover's token editor never showed";
    testing::pumpFor(500ms);
    keepScreenshot("popover");

    // Carried in small steps, as a hand does, and let go at the main field's end.
    dragAlong({weekday->midX(), weekday->midY()}, {fieldEnd->maxX() - 20, fieldEnd->midY()}, 14);
    const auto line = [](const std::string& listing) {
        const auto at = listing.find("Type date formatted as ");
        return at == std::string::npos ? std::string() : listing.substr(at, listing.find('\n', at) - at);
    };
    EXPECT_TRUE(testing::pumpUntil([&] { return line(listing()) == line(before) + "weekdayFull"; }, 20s))
        << "before: " << line(before) << "\nstored: " << line(listing());
    testing::pumpFor(500ms);
    keepScreenshot("dragged");
}

} // namespace
} // namespace quillory::x11
