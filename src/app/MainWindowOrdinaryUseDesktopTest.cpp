// The main window in ordinary use with a store of a few hundred macros: the search typed into and cleared again
// and again, a row's context menu opened by a right click, the last row found and selected. The program neither
// crashes nor grows its window past the screen, and the toolkit does not complain (the fixture reads its stderr).

#include "app/ProgramDesktopTesting.h"

#include <X11/Xutil.h>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;

class MainWindowOrdinaryUseDesktop : public testing::ProgramDesktopTest {};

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
    ASSERT_TRUE(importMacros(macros + "]"));
    setLaunchedBefore();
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
    // A right click on a row opens its menu there.
    std::optional<Rect> third;
    ASSERT_TRUE(testing::pumpUntil([&] { return (third = row(3)).has_value(); }, 20s)) << "the third row is not shown";
    clickAt({third->midX(), third->midY()}, 3);
    std::optional<Rect> duplicate;
    EXPECT_TRUE(testing::pumpUntil([&] { return (duplicate = frameOfTitled(*tree, program.pid(), "Duplicate")).has_value(); }, 10s))
        << "the row's context menu did not open";
    if (duplicate) {
        EXPECT_LT(std::abs(duplicate->minY() - third->midY()), 300) << "the menu opens by the row, not in a corner";
        EXPECT_GT(duplicate->minX(), third->minX() - 50);
    }
    keepScreenshot("row-menu");
    pressKey(XK_Escape);
    testing::pumpFor(500ms);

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

} // namespace
} // namespace quillory::x11
