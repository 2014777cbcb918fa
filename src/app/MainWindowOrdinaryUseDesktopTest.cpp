// The main window in ordinary use with a store of a few hundred macros: the search typed into and cleared again
// and again, the list scrolled to its end, a row's context menu opened by a right click. The program neither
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

TEST_F(MainWindowOrdinaryUseDesktop, threeHundredMacrosSearchedScrolledAndRightClickedKeepTheWindowWithinTheScreen) {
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
    std::optional<Rect> search;
    ASSERT_TRUE(testing::pumpUntil([&] {
        auto found = findWhere(*tree, program.pid(), [](const auto&, const auto&, const auto&, const std::string& role) { return role == "AXTextField"; });
        return found && (search = frameOf(*tree, *found)).has_value();
    }, 20s)) << "no search field";
    clickAt({search->midX(), search->midY()});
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
    std::optional<Rect> first;
    ASSERT_TRUE(testing::pumpUntil([&] { return (first = row(1)).has_value(); }, 20s)) << "the first row is not shown";
    XTestFakeMotionEvent(connection->display(), -1, int(first->midX()), int(first->midY()), CurrentTime);
    for (int turn = 0; turn < 400; ++turn) {
        XTestFakeButtonEvent(connection->display(), 5, True, CurrentTime);
        XTestFakeButtonEvent(connection->display(), 5, False, CurrentTime);
    }
    XSync(connection->display(), False);
    testing::pumpFor(1s);
    std::optional<Rect> last;
    ASSERT_TRUE(testing::pumpUntil([&] { return (last = row(300)).has_value(); }, 10s));
    XWindowAttributes screen{};
    XGetWindowAttributes(connection->display(), DefaultRootWindow(connection->display()), &screen);
    EXPECT_LT(last->midY(), screen.height) << "the last row is within reach";
    clickAt({last->midX(), last->midY()});
    keepScreenshot("scrolled");

    // A right click on the row opens its menu there.
    clickAt({last->midX(), last->midY()}, 3);
    std::optional<Rect> duplicate;
    EXPECT_TRUE(testing::pumpUntil([&] { return (duplicate = frameOfTitled(*tree, program.pid(), "Duplicate")).has_value(); }, 10s))
        << "the row's context menu did not open";
    if (duplicate) {
        EXPECT_LT(std::abs(duplicate->minY() - last->midY()), 400) << "the menu opens by the row, not in a corner";
        EXPECT_GT(duplicate->minX(), 0);
    }
    keepScreenshot("row-menu");
    pressKey(XK_Escape);
    testing::pumpFor(500ms);
    ASSERT_FALSE(program.exited()) << program.err();
    expectWithinTheScreen("at the end");
}

} // namespace
} // namespace quillory::x11
