// The main window's macro header and list as a user sees and uses them: the Run button in each of its states, the
// More menu opened with a click on its button, and the list filtered by a search.

#include "app/testing/ProgramDesktopTesting.h"

#include <algorithm>
#include <cstdlib>

namespace quillory::x11 {
namespace {

using namespace std::chrono_literals;
using quillory::testing::QuilloryProcess;
using testing::pumpUntil;

class MacroHeaderDesktop : public testing::ProgramDesktopTest {};

TEST_F(MacroHeaderDesktop, theRunButtonsStatesTheMoreMenuUnderItsButtonAndTheSearchHighlights) {
    const std::string pause = R"({"actionType":"manualWait","action":{"id":")" + testing::fixtureId() +
                              R"(","waitTime":20000,"app":null,"previouslySelectedApp":null}})";
    ASSERT_TRUE(importMacros("[" + testing::typingMacroJson("Signature", "Best regards") + "," +
                             testing::typingMacroJson("Send weekly summary", "summary") + "," +
                             testing::macroJson("Long pause", pause, R"({"key":"p","modifiers":["control","alt"]})") + "]"));
    setLaunchedBefore();
    setDefault("selectedMacroIndex", platform::PlistValue(std::int64_t{3}));
    QuilloryProcess program(home, {});
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    ::Window main = 0;
    ASSERT_TRUE(pumpUntil([&] { return (main = shownWindowOf(program.pid())) != 0; }, 30s)) << program.err();
    ASSERT_TRUE(pumpUntil([&] { return findTitled(*tree, program.pid(), "Run").has_value(); }, 30s))
        << "no Run button: " << program.err();
    sendWindowManagerMessage(*connection, main, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
    testing::pumpFor(500ms);
    keepScreenshot("run");

    // Option held: Repeat.
    Display* d = connection->display();
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Alt_L), True, CurrentTime);
    XSync(d, False);
    const bool repeat = pumpUntil([&] { return findTitled(*tree, program.pid(), "Repeat").has_value(); });
    if (repeat) keepScreenshot("repeat");
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Alt_L), False, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(repeat) << "holding Option did not make Run into Repeat";
    ASSERT_TRUE(pumpUntil([&] { return findTitled(*tree, program.pid(), "Run").has_value(); }));

    // A run under way: Stop, which ends it.
    ASSERT_TRUE(press(*tree, program.pid(), "Run"));
    ASSERT_TRUE(pumpUntil([&] { return findTitled(*tree, program.pid(), "Stop").has_value(); }, 15s))
        << "the run did not turn Run into Stop: " << program.err();
    testing::pumpFor(300ms);
    keepScreenshot("stop");
    ASSERT_TRUE(press(*tree, program.pid(), "Stop"));
    ASSERT_TRUE(pumpUntil([&] { return findTitled(*tree, program.pid(), "Run").has_value(); }, 15s))
        << "Stop did not end the run: " << program.err();

    // More: a click on the button opens the menu just below it.
    const auto button = frameOfTitled(*tree, program.pid(), "More");
    ASSERT_TRUE(button) << "no More button";
    clickAt({button->midX(), button->midY()});
    std::optional<Rect> menu;
    ASSERT_TRUE(pumpUntil([&] { return (menu = shownPopupOf(program.pid())).has_value(); })) << "the More menu did not open";
    testing::pumpFor(300ms);
    keepScreenshot("moreMenu");
    // Its top-left corner 8 points below the button's lower-left one; where the screen ends before the menu does,
    // the toolkit opens it leftwards from there.
    EXPECT_NEAR(menu->origin.y, button->maxY() + 8, 4) << "the menu is not just below its button";
    EXPECT_TRUE(std::abs(menu->origin.x - button->origin.x) <= 4 || std::abs(menu->maxX() - button->origin.x) <= 4)
        << "the menu is not under its button: " << menu->origin.x << " to " << menu->maxX() << ", the button at "
        << button->origin.x;
    // A click beside it closes it.
    clickAt({button->midX(), button->maxY() + 400});
    EXPECT_TRUE(pumpUntil([&] { return !shownPopupOf(program.pid()); })) << "the More menu stayed open";
    testing::pumpFor(300ms);

    // "Find Macro…" of the tray menu shows the search field; the rows' names show the searched words highlighted.
    testing::SessionBus bus;
    std::string owner, menuPath;
    ASSERT_TRUE(findTray(bus, owner, menuPath)) << "no tray menu";
    auto items = trayMenu(bus, owner, menuPath);
    ASSERT_TRUE(items.contains("Find Macro…"));
    ASSERT_TRUE(choose(bus, owner, menuPath, items["Find Macro…"]));
    const auto shows = [&](const std::string& wanted, const char* attribute) {
        bool found = false;
        walk(*tree, program.pid(), [&](const platform::AXElement& element) {
            found = text(*tree, element, attribute) == wanted;
            return !found;
        });
        return found;
    };
    const auto searchField = [&] {
        std::optional<platform::AXElement> found;
        walk(*tree, program.pid(), [&](const platform::AXElement& element) {
            if (text(*tree, element, "AXPlaceholderValue") == "Search by name or hotkey") found = element;
            return !found;
        });
        return found;
    };
    ASSERT_TRUE(pumpUntil([&] { return searchField().has_value(); })) << "Find Macro… did not show the search field";
    ASSERT_TRUE(shows("Signature", "AXValue"));
    testing::pumpFor(300ms);
    // The field takes the keyboard focus as it shows: the words go straight into it.
    ASSERT_TRUE(testing::typeAsAPerson(*connection, "sum wee"));
    const bool filtered = pumpUntil([&] { return !shows("Signature", "AXValue"); });
    testing::pumpFor(300ms);
    keepScreenshot("search");
    EXPECT_TRUE(filtered) << "the search did not filter the list";

    // Escape hides the field; the menu's ⌘F (Super+F here, as every ⌘ chord) shows it again, focused.
    pressKey(XK_Escape);
    ASSERT_TRUE(pumpUntil([&] { return !searchField(); })) << "Escape did not hide the search field";
    pressChord({XK_Super_L}, XK_f);
    EXPECT_TRUE(pumpUntil([&] {
        const auto shown = searchField();
        if (!shown) return false;
        const auto focused = tree->attribute(*shown, "AXFocused");
        return focused && std::holds_alternative<bool>(*focused) && std::get<bool>(*focused);
    })) << "Super+F did not show the search field with the keyboard focus";

    // "Edit Hotkey…" of the tray menu turns the header's hotkey into the pill, recording.
    ASSERT_TRUE(items.contains("Edit Hotkey…"));
    ASSERT_TRUE(choose(bus, owner, menuPath, items["Edit Hotkey…"]));
    EXPECT_TRUE(pumpUntil([&] { return findTitled(*tree, program.pid(), "Type Hotkey...").has_value(); }))
        << "Edit Hotkey… did not start the pill";
    pressKey(XK_Escape);

    // Ended while its More menu is open: the menu's own loop gives way.
    testing::pumpFor(300ms);
    clickAt({button->midX(), button->midY()});
    ASSERT_TRUE(pumpUntil([&] { return shownPopupOf(program.pid()).has_value(); })) << "the More menu did not open again";
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
    EXPECT_EQ(program.exitCode(), 0) << program.err();
}

// The header keeps its height whether or not the macro shown has a hotkey: its buttons, centred in it, stay put as
// the selection moves between the two.
TEST_F(MacroHeaderDesktop, theHeaderKeepsItsHeightWithAndWithoutAHotkey) {
    ASSERT_TRUE(importMacros("[" + testing::typingMacroJson("Signature", "Best regards") + "," +
                             testing::typingMacroJson("Greeting", "Hello", R"({"key":"p","modifiers":["control","alt"]})") + "]"));
    setLaunchedBefore();
    setDefault("selectedMacroIndex", platform::PlistValue(std::int64_t{2}));
    QuilloryProcess program(home, {});
    auto tree = atspi::AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(tree) << "no accessibility bus";
    ASSERT_TRUE(pumpUntil([&] { return findTitled(*tree, program.pid(), "Record").has_value(); }, 30s)) << program.err();
    testing::pumpFor(1s);
    const auto withHotkey = frameOfTitled(*tree, program.pid(), "Record");
    ASSERT_TRUE(withHotkey);
    keepScreenshot("withHotkey");
    const auto row = findWhere(*tree, program.pid(), [](const platform::AXElement&, const std::string&,
                                                        const std::string& value, const std::string&) { return value == "Signature"; });
    ASSERT_TRUE(row);
    const auto place = frameOf(*tree, *row);
    ASSERT_TRUE(place);
    clickAt({place->midX(), place->midY()});
    ASSERT_TRUE(pumpUntil([&] { return findTitled(*tree, program.pid(), "Set Hotkey").has_value(); }, 10s))
        << "selecting the macro without a hotkey did not show its empty pill";
    testing::pumpFor(1s);
    const auto without = frameOfTitled(*tree, program.pid(), "Record");
    ASSERT_TRUE(without);
    keepScreenshot("withoutHotkey");
    EXPECT_NEAR(without->origin.y, withHotkey->origin.y, 0.5) << "the header changed its height with the hotkey";

    // 64 high: from the window's top to the line under the header, with the theme's taller fields in it.
    const auto line = findWhere(*tree, program.pid(), [&](const platform::AXElement& element, const std::string&,
                                                          const std::string&, const std::string& role) {
        if (role != "AXUnknown") return false;
        const auto frame = frameOf(*tree, element);
        return frame && frame->size.height <= 2 && frame->size.width > 200;
    });
    ASSERT_TRUE(line) << "no line under the header";
    const auto lineFrame = frameOf(*tree, *line);
    ASSERT_TRUE(lineFrame);
    const auto window = geometryOf(shownWindowOf(program.pid()));
    EXPECT_NEAR(lineFrame->origin.y - window.y, 64, 1) << "the header is not 64 high";
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    ASSERT_TRUE(pumpUntil([&] { return program.exited(); }, 20s));
}

} // namespace
} // namespace quillory::x11
