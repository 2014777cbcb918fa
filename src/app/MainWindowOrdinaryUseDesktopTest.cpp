// The main window in ordinary use with a store of a few hundred macros in a folder with a long path: the search
// typed into and cleared again and again, a row's context menu opened by a right click, a row duplicated from it,
// the copy renamed by a click into the name, a row dragged to a new place, the preferences opened, the desktop
// turned dark and light again, the last row found and selected. The program neither crashes nor grows a window
// past the screen, every row shows its own macro, and the toolkit does not complain (the fixture reads its stderr).

#include "app/testing/ProgramDesktopTesting.h"
#include "platform/x11/StandInPortal.h"

#include <X11/Xutil.h>

#include <functional>
#include <map>
#include <set>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using x11::ColorScheme;
using x11::testing::StandInPortal;

class MainWindowOrdinaryUseDesktop : public testing::ProgramDesktopTest {
protected:
    // The store in a folder whose path is 200 characters long.
    void useLongStoreFolder() {
        auto folder = home / "Synced";
        while (folder.string().size() < 200) folder /= std::string(std::min<std::size_t>(40, 200 - folder.string().size() - 1), 'x');
        ASSERT_EQ(folder.string().size(), 200u) << folder;
        std::filesystem::create_directories(folder);
        setDefault("storeFilePath", platform::PlistValue(folder.string()));
    }
    // Preferences (Super+comma) open 400 wide within the screen, the store's path cut rather than widening them;
    // they are closed again.
    void expectPreferencesKeepTheirWidth(QuilloryProcess& program, ::Window main) {
        pressChord({XK_Super_L}, XK_comma);
        ::Window preferences = 0;
        ASSERT_TRUE(testing::pumpUntil([&] {
            for (auto w : clientWindowIds(*connection, false)) {
                XWindowAttributes attributes{};
                if (w != main && windowPid(*connection, w) == program.pid() &&
                    XGetWindowAttributes(connection->display(), w, &attributes) && attributes.map_state == IsViewable)
                    preferences = w;
            }
            return preferences != 0;
        }, 20s)) << "the preferences window did not open: " << program.err();
        testing::pumpFor(1s);
        keepScreenshot("preferences");
        const auto frame = geometryOf(preferences);
        EXPECT_EQ(frame.width, 400) << "a long store path widens the window";
        XWindowAttributes screen{};
        XGetWindowAttributes(connection->display(), DefaultRootWindow(connection->display()), &screen);
        EXPECT_LE(frame.y + frame.height, screen.height) << "the window reaches past the screen";
        closeWindow(preferences);
        testing::pumpFor(500ms);
    }
};

// Names from 1 to 120 characters, some not ASCII, each unique by its number.
std::string macroName(int i) {
    static const std::vector<std::string> words{"Weekly", "report", "Grüße", "メール", "invoice", "Straße", "draft", "café"};
    std::string name = std::to_string(i);
    for (int w = 0; int(name.size()) < 1 + (i * 37) % 120; ++w) name += " " + words[std::size_t(i + w) % words.size()];
    // Cut at a character's start: the names stay valid UTF-8.
    std::size_t cut = std::min<std::size_t>(name.size(), 120);
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

TEST_F(MainWindowOrdinaryUseDesktop, threeHundredMacrosSearchedAndRightClickedKeepTheWindowWithinTheScreen) {
    std::string macros = "[";
    for (int i = 1; i <= 300; ++i) macros += (i > 1 ? "," : "") + testing::typingMacroJson(macroName(i), "text " + std::to_string(i));
    useLongStoreFolder();
    ASSERT_TRUE(importMacros(macros + "]"));
    setLaunchedBefore();
    StandInPortal portal;
    ASSERT_TRUE(portal.owned()) << "the settings portal's name was taken";
    QuilloryProcess program(home, {});
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    ::Window window = 0;
    ASSERT_TRUE(testing::pumpUntil([&] { return (window = shownWindowOf(program.pid())) != 0; }, 30s)) << program.err();
    const auto expectWithinTheScreen = [&](const char* when) {
        SCOPED_TRACE(when);
        XWindowAttributes attributes{}, screen{};
        ASSERT_TRUE(XGetWindowAttributes(connection->display(), window, &attributes));
        ASSERT_TRUE(XGetWindowAttributes(connection->display(), DefaultRootWindow(connection->display()), &screen));
        EXPECT_LE(attributes.height, screen.height) << "the window grew past the screen";
        EXPECT_LE(attributes.width, screen.width);
    };
    testing::pumpFor(1s);
    expectWithinTheScreen("shown");

    // Typed and deleted in the search a hundred times, as fast as XTest types.
    // Super+F (the menu's Find) shows the search with the keyboard focus.
    pressChord({XK_Super_L}, XK_f);
    ASSERT_TRUE(testing::pumpUntil([&] {
        bool found = false;
        walk(*tree, program.pid(), [&](const platform::AXElement& element) {
            found = text(*tree, element, "AXPlaceholderValue") == "Search by name or hotkey";
            return !found;
        }, 20000);
        return found;
    }, 20s)) << "no search field";
    testing::pumpFor(300ms);
    const KeySym letters[] = {XK_k, XK_s, XK_e, XK_2, XK_r};
    for (int edit = 0; edit < 100; edit += 2) {
        pressKey(letters[(edit / 2) % 5]);
        pressKey(XK_BackSpace);
        ASSERT_FALSE(program.exited()) << "after " << edit << " edits: " << program.err();
    }
    testing::pumpFor(1s);
    ASSERT_FALSE(program.exited()) << program.err();
    expectWithinTheScreen("after the search");
    keepScreenshot("searched");

    // The last row reached by scrolling the list.
    const auto row = [&](int i) {
        // The whole tree: three hundred rows hold more elements than a usual walk visits.
        std::optional<Rect> frame;
        walk(*tree, program.pid(), [&](const platform::AXElement& element) {
            if (text(*tree, element, "AXValue") == macroName(i) || text(*tree, element, "AXTitle") == macroName(i)) frame = frameOf(*tree, element);
            return !frame;
        }, 20000);
        return frame;
    };
    // The wheel over the list scrolls it to the middle, where the rows show their own macros, and back to the top.
    {
        const auto frame = geometryOf(window);
        Display* d = connection->display();
        XTestFakeMotionEvent(d, -1, frame.x + 110, frame.y + frame.height / 2, CurrentTime);
        XSync(d, False);
        testing::pumpFor(100ms);
        const auto wheel = [&](unsigned button, const std::function<bool()>& until) {
            return testing::pumpUntil([&] {
                for (int turn = 0; turn < 5; ++turn) {
                    XTestFakeButtonEvent(d, button, True, CurrentTime);
                    XTestFakeButtonEvent(d, button, False, CurrentTime);
                }
                XSync(d, False);
                testing::pumpFor(50ms);
                return until();
            }, 60s);
        };
        std::optional<Rect> middle;
        // A row comes a few rows before it scrolls into view; the wheel turns until it is well inside the window.
        ASSERT_TRUE(wheel(5, [&] {
            return (middle = row(150)) && middle->midY() > frame.y + 100 && middle->midY() < frame.y + frame.height - 100;
        })) << "the wheel never brought the middle rows";
        testing::pumpFor(300ms);
        keepScreenshot("scrolled-to-the-middle");
        ASSERT_TRUE(wheel(4, [&] { return row(1).has_value() && row(3).has_value(); })) << "the wheel never brought the first rows back";
        testing::pumpFor(300ms);
    }

    // A right click on a row opens its menu there.
    std::optional<Rect> third;
    ASSERT_TRUE(testing::pumpUntil([&] { return (third = row(3)).has_value(); }, 20s)) << "the third row is not shown";
    clickAt({third->midX(), third->midY()}, 3);
    std::optional<Rect> duplicate;
    // The menu is found as the program's pop-up window: a walk through three hundred rows takes longer than it shows.
    EXPECT_TRUE(testing::pumpUntil([&] { return (duplicate = shownPopupOf(program.pid())).has_value(); }, 10s))
        << "the row's context menu did not open";
    if (duplicate) {
        EXPECT_LT(std::abs(duplicate->minY() - third->midY()), 300) << "the menu opens by the row, not in a corner";
        EXPECT_GT(duplicate->minX(), third->minX() - 50);
    }
    keepScreenshot("row-menu");
    pressKey(XK_Escape);
    testing::pumpFor(500ms);

    // A text of the list's rows (not the name field's, which shows the selected macro's name too).
    const auto rowText = [&](const std::string& name) {
        std::optional<Rect> frame;
        walk(*tree, program.pid(), [&](const platform::AXElement& element) {
            if (text(*tree, element, "AXRole") != "AXTextField" &&
                (text(*tree, element, "AXValue") == name || text(*tree, element, "AXTitle") == name))
                frame = frameOf(*tree, element);
            return !frame;
        }, 20000);
        return frame;
    };
    const auto nameField = [&](const std::string& name) {
        std::optional<Rect> frame;
        walk(*tree, program.pid(), [&](const platform::AXElement& element) {
            if (text(*tree, element, "AXRole") == "AXTextField" && text(*tree, element, "AXValue") == name) frame = frameOf(*tree, element);
            return !frame;
        }, 20000);
        return frame;
    };

    // Duplicate from the row's menu: the copy's row shows the copy, right below, and the copy is selected.
    const std::string copyName = macroName(3) + " (Copy)";
    ASSERT_TRUE(testing::pumpUntil([&] { return (third = rowText(macroName(3))).has_value(); }, 10s));
    clickAt({third->midX(), third->midY()}, 3);
    ASSERT_TRUE(testing::pumpUntil([&] { return shownPopupOf(program.pid()).has_value(); }, 10s))
        << "the row's context menu did not open again";
    // Its second item.
    pressKey(XK_Down);
    pressKey(XK_Down);
    pressReturn();
    std::optional<Rect> copy;
    EXPECT_TRUE(testing::pumpUntil([&] { return (copy = rowText(copyName)).has_value(); }, 10s)) << "the copy's row does not show the copy";
    if (copy) {
        EXPECT_GT(copy->minY(), third->minY()) << "the copy is not below its original";
    }
    EXPECT_TRUE(testing::pumpUntil([&] { return nameField(copyName).has_value(); }, 10s)) << "the copy is not selected";
    keepScreenshot("duplicated");

    // A click into the name renames the selected macro; its row follows.
    if (const auto field = nameField(copyName)) {
        clickAt({field->midX(), field->midY()});
        pressChord({XK_Control_L}, XK_a);
        ASSERT_TRUE(testing::typeAsAPerson(*connection, "Renamed in place"));
        pressReturn();
        EXPECT_TRUE(testing::pumpUntil([&] { return rowText("Renamed in place").has_value(); }, 10s))
            << "the row keeps the old name";
        EXPECT_FALSE(rowText(copyName).has_value()) << "a row still shows the old name";
        keepScreenshot("renamed");
    }

    // A row dragged above the first lands there.
    std::optional<Rect> fifth, first;
    ASSERT_TRUE(testing::pumpUntil([&] { return (fifth = rowText(macroName(5))) && (first = rowText(macroName(1))); }, 10s));
    dragAlong({fifth->midX(), fifth->midY()}, {first->midX(), first->minY() + 2}, 16);
    EXPECT_TRUE(testing::pumpUntil([&] {
        const auto moved = rowText(macroName(5)), one = rowText(macroName(1));
        return moved && one && moved->minY() < one->minY();
    }, 10s)) << "the dragged row did not move";
    keepScreenshot("dragged");
    ASSERT_FALSE(program.exited()) << program.err();

    // Preferences with the long store path; then the desktop turns dark and light again.
    expectPreferencesKeepTheirWidth(program, window);
    portal.switchTo(ColorScheme::dark);
    testing::pumpFor(1s);
    keepScreenshot("dark");
    portal.switchTo(ColorScheme::light);
    testing::pumpFor(1s);
    keepScreenshot("light");
    ASSERT_FALSE(program.exited()) << program.err();

    // Every row shown shows a macro of its own: no name is shown by two rows.
    {
        std::map<std::string, int> shown;
        std::set<std::string> names{"Renamed in place"};
        for (int i = 1; i <= 300; ++i) names.insert(macroName(i));
        walk(*tree, program.pid(), [&](const platform::AXElement& element) {
            if (text(*tree, element, "AXRole") != "AXStaticText") return true;
            const auto value = text(*tree, element, "AXValue").value_or(text(*tree, element, "AXTitle").value_or(""));
            if (names.contains(value)) ++shown[value];
            return true;
        }, 20000);
        EXPECT_GE(shown.size(), 5u) << "the rows show no macros";
        for (const auto& [name, times] : shown) EXPECT_EQ(times, 1) << name;
    }

    // The last row, far below the list's end, is found by the search and selected.
    pressChord({XK_Super_L}, XK_f);
    testing::pumpFor(300ms);
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "300 "));
    std::optional<Rect> last;
    XWindowAttributes screen{};
    XGetWindowAttributes(connection->display(), DefaultRootWindow(connection->display()), &screen);
    ASSERT_TRUE(testing::pumpUntil([&] { return (last = row(300)) && last->midY() < screen.height; }, 20s)) << "the last row is out of reach";
    clickAt({last->midX(), last->midY()});
    keepScreenshot("last-row");
    pressKey(XK_Escape);
    testing::pumpFor(500ms);
    ASSERT_FALSE(program.exited()) << program.err();
    expectWithinTheScreen("at the end");
}

// A row dragged down the list as a hand drags it: the list is reordered and no row looks framed, neither under the
// pointer nor where the drag let it go.
TEST_F(MainWindowOrdinaryUseDesktop, aRowDraggedDownTheListLeavesNoFrameBehind) {
    ASSERT_TRUE(importMacros("[" + testing::typingMacroJson("Alpha", "a") + "," + testing::typingMacroJson("Beta", "b") +
                             "," + testing::typingMacroJson("Gamma", "c") + "," + testing::typingMacroJson("Delta", "d") + "]"));
    setLaunchedBefore();
    setDefault("selectedMacroIndex", platform::PlistValue(std::int64_t{4}));
    QuilloryProcess program(home, {});
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    const auto rowName = [&](const std::string& name) -> std::optional<Rect> {
        const auto found = findWhere(*tree, program.pid(), [&](const platform::AXElement&, const std::string&,
                                                              const std::string& value, const std::string&) { return value == name; });
        return found ? frameOf(*tree, *found) : std::nullopt;
    };
    // A column of the row's pixels right of its name, from above the row to below it: one flat colour unless the
    // row is framed.
    const auto across = [](const Rect& name) { return Rect{{name.maxX() + 40, name.origin.y - 8}, {1, name.size.height + 16}}; };
    const auto moveAway = [&](const Rect& from) {
        XTestFakeMotionEvent(connection->display(), -1, int(from.maxX() + 400), int(from.midY()), CurrentTime);
        XSync(connection->display(), False);
        testing::pumpFor(1s);
    };
    std::optional<Rect> alpha, gamma;
    ASSERT_TRUE(testing::pumpUntil([&] { return (alpha = rowName("Alpha")) && (gamma = rowName("Gamma")); }, 30s))
        << "the list shows no rows: " << program.err();
    testing::pumpFor(1s);
    const auto away = colourSpread(keepScreenshot("rows"), across(*gamma));
    XTestFakeMotionEvent(connection->display(), -1, int(gamma->midX()), int(gamma->midY()), CurrentTime);
    XSync(connection->display(), False);
    testing::pumpFor(1s);
    EXPECT_NEAR(colourSpread(keepScreenshot("hovered"), across(*gamma)), away, 0.005) << "the row under the pointer looks framed";
    moveAway(*gamma);

    dragAlong({alpha->midX(), alpha->midY()}, {gamma->midX(), gamma->midY() + 4});
    std::optional<Rect> moved;
    ASSERT_TRUE(testing::pumpUntil([&] {
        const auto passed = rowName("Gamma");
        moved = rowName("Alpha");
        return moved && passed && moved->origin.y > passed->origin.y;
    }, 10s)) << "the drag did not move the row";
    testing::pumpFor(1s);
    const auto dropped = colourSpread(keepScreenshot("dropped"), across(*moved));
    moveAway(*moved);
    EXPECT_NEAR(dropped, colourSpread(keepScreenshot("droppedAway"), across(*moved)), 0.005)
        << "the dropped row looks framed while the pointer is on it";

    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(testing::pumpUntil([&] { return program.exited(); }, 20s));
}

TEST_F(MainWindowOrdinaryUseDesktop, preferencesWithALongStorePathKeepTheirWidth) {
    useLongStoreFolder();
    setLaunchedBefore();
    QuilloryProcess program(home, {});
    ::Window main = 0;
    ASSERT_TRUE(testing::pumpUntil([&] { return (main = shownWindowOf(program.pid())) != 0; }, 30s)) << program.err();
    testing::pumpFor(1s);
    expectPreferencesKeepTheirWidth(program, main);
    ASSERT_FALSE(program.exited()) << program.err();
}

} // namespace
} // namespace quillory::x11
