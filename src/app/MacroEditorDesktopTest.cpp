// The macro editor in the real program: the page draws a stored macro, a typed-text step is edited there with the
// keyboard, the store holds the new text, and Undo in the tray menu, or Ctrl+Z in the page, brings the old one back.

#include "app/testing/ProgramDesktopTesting.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using testing::pumpFor;
using testing::pumpUntil;
using testing::SessionBus;

// What the page calls each kind of step, as the start of its row's accessible name.
const std::set<std::string> everyKind{
    "Keystroke",    "Browser keystroke", "Typed text",  "Browser typed text", "Paste",           "Switch application",
    "Open page",    "Wait for page",     "Wait",        "Pause until key press", "AppleScript",  "Run macro",
    "Run Shortcut", "Insert date",       "Click",       "Browser click",      "Web menu choice", "Menu bar choice",
    "Dock click",   "Menu choice"};

Rect intersection(const Rect& a, const Rect& b) {
    const double x = std::max(a.minX(), b.minX()), y = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX()), bottom = std::min(a.maxY(), b.maxY());
    return {{x, y}, {std::max(0.0, right - x), std::max(0.0, bottom - y)}};
}

class MacroEditorDesktop : public testing::ProgramDesktopTest {
protected:
    void SetUp() override {
        ProgramDesktopTest::SetUp();
        // The example holds a macro with one step of every kind, the third in the list.
        ASSERT_EQ(runToEnd({"--import", std::string(QUILLORY_SOURCE_DIR) + "/examples/Welcome.quillory"}), 0);
        ASSERT_NE(listing().find("Every kind of step (20 steps)\n  1. Press Super+C\n  2. Type \"hello\""), std::string::npos)
            << listing();
        setLaunchedBefore();
        setDefault("selectedMacroIndex", platform::PlistValue(2));
    }

    // The first element of the program's windows with that role whose `attribute` is `value`.
    std::optional<platform::AXElement> findExactly(atspi::AtspiTree& tree, pid_t pid, const std::string& role, const std::string& value,
                                                   const char* attribute = "AXTitle") {
        return findWhere(tree, pid, [&](const platform::AXElement&, const std::string& title, const std::string& shown,
                                        const std::string& itsRole) {
            return itsRole == role && (std::string_view(attribute) == "AXValue" ? shown : title) == value;
        });
    }
    // The step's text field, a single-line one to the toolkit, found by what it holds.
    std::optional<platform::AXElement> textField(atspi::AtspiTree& tree, pid_t pid, const std::string& value) {
        for (const char* role : {"AXTextArea", "AXTextField"})
            if (auto found = findExactly(tree, pid, role, value, "AXValue")) return found;
        return std::nullopt;
    }

    // The part of the screen where the editor page shows: the web view (the page's parent, whose own frame is the
    // whole page however far it is scrolled) within the main window.
    std::optional<Rect> editorArea(atspi::AtspiTree& tree, pid_t pid, ::Window main) {
        const auto page = findExactly(tree, pid, "AXWebArea", "Macro steps");
        if (!page) return std::nullopt;
        auto parent = tree.attribute(*page, "AXParent");
        auto* view = parent ? std::get_if<platform::AXElement>(&*parent) : nullptr;
        auto shown = view ? frameOf(tree, *view) : std::nullopt;
        if (!shown) return std::nullopt;
        const auto window = geometryOf(main);
        return intersection(*shown, {{double(window.x), double(window.y)}, {double(window.width), double(window.height)}});
    }

    // A person clicks the element where it shows; one the editor's area does not show (a main window too narrow
    // for the page) gets the focus from the accessibility bus instead, so that the keyboard walk can go on. Whether
    // it was clicked.
    bool clickInto(atspi::AtspiTree& tree, const platform::AXElement& element, const Rect& area) {
        const auto frame = frameOf(tree, element);
        EXPECT_TRUE(frame) << "the element has no frame";
        const auto visible = frame ? intersection(*frame, area) : Rect{};
        if (visible.size.width >= 4 && visible.size.height >= 4) {
            clickAt({visible.midX(), visible.midY()});
            return true;
        }
        std::fprintf(stderr, "the element at %g,%g %gx%g is outside the editor's area %g,%g %gx%g: focused over the bus\n",
                     frame->origin.x, frame->origin.y, frame->size.width, frame->size.height, area.origin.x, area.origin.y,
                     area.size.width, area.size.height);
        EXPECT_TRUE(tree.setAttribute(element, "AXFocused", platform::AXValue(true)));
        pumpFor(200ms);
        return false;
    }

    // Every kind of step whose row lies wholly within the editor's area now.
    std::set<std::string> kindsShown(atspi::AtspiTree& tree, pid_t pid, const Rect& area) {
        std::set<std::string> shown;
        walk(tree, pid, [&](const platform::AXElement& element) {
            if (text(tree, element, "AXRole") != "AXButton") return true;
            const auto title = text(tree, element, "AXTitle").value_or("");
            const auto kind = title.substr(0, title.find(": "));
            if (!everyKind.contains(kind) || kind.size() == title.size()) return true;
            if (auto frame = frameOf(tree, element); frame && frame->size.height > 0 && intersection(*frame, area) == *frame)
                shown.insert(kind);
            return true;
        });
        return shown;
    }

    // Once the macro is shown, the page's row of its typed-text step; the editor's area is drawn, not one flat
    // colour. The macro's Shortcut step warns, once a launch, that such steps can't run here: the warning is
    // answered first when it is due.
    void expectTheEditorShowsTheMacro(atspi::AtspiTree& tree, QuilloryProcess& program, const std::string& shotName,
                                      bool warnsAboutShortcuts = true) {
        if (warnsAboutShortcuts) {
            ASSERT_TRUE(press(tree, program.pid(), "OK")) << "no warning about the Shortcuts app: " << program.err();
        }
        ASSERT_TRUE(pumpUntil([&] { return (mainWindow = shownWindowOf(program.pid())) != 0; }, 20s)) << program.err();
        const std::string row = "Typed text: Type \u201Chello\u201D";
        ASSERT_TRUE(pumpUntil([&] { return (typedTextRow = findExactly(tree, program.pid(), "AXButton", row)).has_value(); }, 30s))
            << "the editor page drew no typed-text step: " << ::testing::PrintToString(accessibleTexts(tree, program.pid()))
            << program.err();
        ASSERT_TRUE((shownArea = editorArea(tree, program.pid(), mainWindow))) << "the editor page has no frame";
        const auto shot = keepScreenshot(shotName);
        ASSERT_FALSE(shot.empty());
        EXPECT_GE(shownArea->size.width, 100) << "the editor's area is too narrow to show the page";
        if (shownArea->size.width >= 8 && shownArea->size.height >= 8) {
            EXPECT_GT(colourSpread(shot, *shownArea), 0.02) << "the editor's area is blank";
        }
    }
    void quit(QuilloryProcess& program) {
        ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
        ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
        EXPECT_EQ(program.exitCode(), 0) << program.err();
    }

    ::Window mainWindow = 0;
    std::optional<platform::AXElement> typedTextRow;
    std::optional<Rect> shownArea;
};

TEST_F(MacroEditorDesktop, aTypedTextStepEditedInThePageIsStoredAndUndoFromTheTrayMenuBringsItBack) {
    SessionBus bus;
    ASSERT_TRUE(bus.connected());
    QuilloryProcess program(home, {});
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    expectTheEditorShowsTheMacro(*tree, program, "editor");
    if (HasFatalFailure()) return;
    // The example's run-macro step runs a macro of the example.
    EXPECT_TRUE(pumpUntil([&] {
        return findWhere(*tree, program.pid(), [](const platform::AXElement&, const std::string& title, const std::string&,
                                                  const std::string& role) {
                   return role == "AXButton" && title.starts_with("Run macro: Run macro \u201CSay hello\u201D");
               }).has_value();
    }, 10s)) << "the run-macro step names no macro of the example";

    // The step's editor opens, and its text field is typed into as a person does it.
    sendWindowManagerMessage(*connection, mainWindow, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
    pumpFor(300ms);
    if (!clickInto(*tree, *typedTextRow, *shownArea)) pressReturn();
    std::optional<platform::AXElement> field;
    ASSERT_TRUE(pumpUntil([&] { return (field = textField(*tree, program.pid(), "hello")).has_value(); }, 10s))
        << "the typed-text step's editor has no text field";
    clickInto(*tree, *field, *shownArea);
    pressKey(XK_a, XK_Control_L);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "goodbye"));
    pressKey(XK_Tab);
    keepScreenshot("edited");

    const std::string before = "  2. Type \"hello\"\n", after = "  2. Type \"goodbye\"\n";
    EXPECT_TRUE(pumpUntil([&] { return listing().find(after) != std::string::npos; }, 20s))
        << "the store does not hold the new text: " << listing() << program.err();

    // Undo in the tray menu names the edit and puts the old text back, in the store and in the page.
    std::string owner, menuPath;
    ASSERT_TRUE(findTray(bus, owner, menuPath)) << program.err();
    auto items = trayMenu(bus, owner, menuPath);
    ASSERT_TRUE(items.contains("Undo Change Text")) << "the tray menu has no Undo for the edit";
    ASSERT_TRUE(choose(bus, owner, menuPath, items["Undo Change Text"]));
    EXPECT_TRUE(pumpUntil([&] { return listing().find(before) != std::string::npos; }, 20s))
        << "Undo did not bring the old text back: " << listing() << program.err();
    EXPECT_TRUE(pumpUntil([&] { return textField(*tree, program.pid(), "hello").has_value(); }, 10s))
        << "the page does not show the old text again";
    keepScreenshot("undone");

    // From the keyboard, as in any Linux program: Ctrl+Z in the page's field undoes the macro's edit.
    ASSERT_TRUE(pumpUntil([&] { return (field = textField(*tree, program.pid(), "hello")).has_value(); }, 10s));
    clickInto(*tree, *field, *shownArea);
    pressKey(XK_a, XK_Control_L);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "goodbye"));
    EXPECT_TRUE(pumpUntil([&] { return listing().find(after) != std::string::npos; }, 20s)) << listing();
    pumpFor(500ms);
    pressKey(XK_z, XK_Control_L);
    EXPECT_TRUE(pumpUntil([&] { return listing().find(before) != std::string::npos; }, 20s))
        << "Ctrl+Z did not undo the edit: " << listing() << program.err();
    EXPECT_TRUE(pumpUntil([&] { return textField(*tree, program.pid(), "hello").has_value(); }, 10s))
        << "the page does not show the undone text";
    keepScreenshot("undone-from-the-keyboard");

    // The page is scrolled through with the mouse wheel over the area found before it scrolled (its frames move
    // with the page): every kind of step shows in one screenshot or another.
    std::set<std::string> seen;
    for (int page = 0; page < 12 && seen.size() < everyKind.size(); ++page) {
        const auto now = kindsShown(*tree, program.pid(), *shownArea);
        if (!now.empty()) {
            seen.insert(now.begin(), now.end());
            keepScreenshot("steps-" + std::to_string(page));
        }
        for (int notch = 0; notch < 5; ++notch) clickAt({shownArea->midX(), shownArea->midY()}, 5);
        pumpFor(300ms);
    }
    std::vector<std::string> missing;
    std::ranges::set_difference(everyKind, seen, std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << "never shown: " << ::testing::PrintToString(missing);
    quit(program);
}

// The window's content is built anew while it is the recording bar; the editor's page, which the pane keeps, is
// shown again once the macro is.
TEST_F(MacroEditorDesktop, theEditorShowsItsPageAgainAfterARecording) {
    SessionBus bus;
    ASSERT_TRUE(bus.connected());
    QuilloryProcess program(home, {});
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    expectTheEditorShowsTheMacro(*tree, program, "before");
    if (HasFatalFailure()) return;

    std::string owner, menuPath;
    ASSERT_TRUE(findTray(bus, owner, menuPath)) << program.err();
    auto items = trayMenu(bus, owner, menuPath);
    ASSERT_TRUE(choose(bus, owner, menuPath, items["Record New Macro"]));
    ASSERT_TRUE(pumpUntil([&] { return findTitled(*tree, program.pid(), "Stop recording").has_value(); }, 15s))
        << "the window did not become the recording bar: " << program.err();
    keepScreenshot("recording");
    // The new, empty macro is kept and selected; the macro with every kind of step is chosen again in the list.
    for (int attempt = 0; attempt < 3 && findTitled(*tree, program.pid(), "Stop recording"); ++attempt) {
        pressKey(XK_Escape);
        pressKey(XK_Escape);
        pumpFor(1500ms);
    }
    std::optional<platform::AXElement> row;
    ASSERT_TRUE(pumpUntil([&] {
        return (row = findExactly(*tree, program.pid(), "AXStaticText", "Every kind of step", "AXValue")).has_value();
    }, 15s)) << "the main window did not come back: " << program.err();
    const auto frame = frameOf(*tree, *row);
    ASSERT_TRUE(frame);
    clickAt({frame->midX(), frame->midY()});
    // Told once this launch already: no second warning.
    expectTheEditorShowsTheMacro(*tree, program, "after", false);
    quit(program);
}

// An installed application's icon heads its steps' group in the editor, in place of the letter placeholder.
class MacroEditorIconsDesktop : public testing::ProgramDesktopTest {
protected:
    void SetUp() override {
        ProgramDesktopTest::SetUp();
        dataHome = useOwnDataHome();
        setLaunchedBefore();
    }
    // The mean of the red channel over `area` of a screenshot, 0 to 1; -1 when unreadable.
    static double meanRed(const std::string& shot, const Rect& area) { return measureArea(shot, area, "mean.r"); }
    std::filesystem::path dataHome;
};

TEST_F(MacroEditorIconsDesktop, anInstalledApplicationsIconHeadsItsGroup) {
    const std::string icon = std::string(QUILLORY_SOURCE_DIR) + "/resources/Quillory.app/Contents/Resources/AppIcon.svg";
    std::ofstream(dataHome / "applications" / "org.quillory.IconApp.desktop")
        << "[Desktop Entry]\nType=Application\nName=Icon App\nExec=true\nIcon=" << icon << "\n";
    const std::string step = R"({"actionType":"typedText","action":{"id":")" + testing::fixtureId() +
                             R"(","keyStrings":["hi"],"waitTime":0,"app":{"localizedName":"Icon App","bundleIdentifier":"org.quillory.IconApp"},)"
                             R"("previouslySelectedApp":null,"shouldAutomaticallyLaunchApp":false}})";
    ASSERT_TRUE(importMacros("[" + testing::macroJson("With an icon", step) + "]"));
    setDefault("selectedMacroIndex", platform::PlistValue(std::int64_t{1}));

    QuilloryProcess program(home, {});
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    // The group's application button (its list of steps bears the same name).
    std::optional<Rect> scope;
    ASSERT_TRUE(pumpUntil([&] {
        const auto button = findWhere(*tree, program.pid(), [](const platform::AXElement&, const std::string& title,
                                                                 const std::string&, const std::string& role) {
            return role.ends_with("Button") && title == "Application for these steps: Icon App";
        });
        return button && (scope = frameOf(*tree, *button)).has_value();
    }, 30s)) << "the editor shows no group for the application: " << program.err();
    // The icon sits left of the group's application button: the strip there holds the application's own purple,
    // where the placeholder's pale square with a letter leaves it almost white.
    const Rect iconArea{{scope->minX() - 40, scope->midY() - 10}, {40, 20}};
    std::string shot;
    EXPECT_TRUE(pumpUntil([&] {
        shot = keepScreenshot("icon");
        const double red = meanRed(shot, iconArea);
        return red >= 0 && red < 0.8;
    }, 20s)) << "the group shows the placeholder, red " << meanRed(shot, iconArea) << " left of the button at " << scope->minX()
             << "," << scope->minY() << " " << scope->size.width << "x" << scope->size.height << "\n" << program.err();
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    EXPECT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
}

} // namespace
} // namespace quillory::x11
