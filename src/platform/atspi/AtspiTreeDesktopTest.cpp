#include "platform/atspi/testing/AtspiDesktopTesting.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <csignal>
#include <thread>

namespace quillory::atspi {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;

class AtspiTreeDesktop : public testing::AtspiDesktopTest {
protected:
    // Asks the window manager to give `other` the focus, as a pager would.
    void focusOther(const x11::testing::TestAppProcess& other) {
        for (auto w : x11::clientWindowIds(*connection, false))
            if (x11::windowPid(*connection, w) == other.pid())
                x11::sendWindowManagerMessage(*connection, w, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
    }
    // Brings the application forward until `seen` says its observer saw it come. The registry may pass a new
    // listener on to the application after the first activation went by: then `other` takes the focus again, and
    // the application once more.
    bool activateUntilSeen(const x11::testing::TestAppProcess& other, const std::function<bool()>& seen) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (attempt > 0) {
                focusOther(other);
                x11::testing::pumpUntil([&] { return other.hasLine("focus entry"); }, std::chrono::seconds(1));
                x11::testing::pumpFor(std::chrono::milliseconds(300));
            }
            focusApp();
            if (x11::testing::pumpUntil(seen, std::chrono::seconds(3))) return true;
        }
        return false;
    }
};

TEST_F(AtspiTreeDesktop, readsTheWidgetsWithTheRolesAndAttributesOfTheTable) {
    const AXElement application = appElement();
    EXPECT_EQ(text(application, "AXRole"), "AXApplication");
    auto windows = tree->attribute(application, "AXWindows");
    ASSERT_TRUE(windows);
    ASSERT_EQ(std::get<std::vector<AXElement>>(*windows).size(), 1u);
    const AXElement window = std::get<std::vector<AXElement>>(*windows)[0];
    EXPECT_EQ(text(window, "AXRole"), "AXWindow");
    EXPECT_EQ(text(window, "AXTitle"), "Quillory Test App");
    // The client area, as the application itself reports it and the window list has it.
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return frame(window) == x11::testing::reportedGeometry(*app, "window"); }));
    EXPECT_EQ(tree->attribute(window, "AXParent"), AXValue(application));
    EXPECT_EQ(tree->pid(window), app->pid());

    const AXElement toolbar = find("AXToolbar");
    ASSERT_TRUE(toolbar);
    for (auto title : {"Add", "Move Up", "Move Down", "Save"}) {
        const AXElement button = find("AXButton", "AXTitle", title);
        ASSERT_TRUE(button) << title;
        EXPECT_EQ(platform::parentChain(*tree, button).elements.at(2), toolbar) << "inside an unnamed panel";
        EXPECT_EQ(tree->attribute(button, "AXEnabled"), AXValue(true));
    }

    const AXElement list = find("AXList");
    auto rows = tree->attribute(list, "AXRows");
    ASSERT_TRUE(rows);
    std::vector<std::string> rowTexts;
    for (auto& row : std::get<std::vector<AXElement>>(*rows)) {
        EXPECT_EQ(text(row, "AXRole"), "AXRow");
        EXPECT_EQ(text(row, "AXTitle"), "");
        rowTexts.push_back(text(children(row).at(0), "AXDescription"));
    }
    EXPECT_EQ(rowTexts, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    const AXElement entry = find("AXTextField");
    ASSERT_TRUE(entry);
    EXPECT_EQ(text(entry, "AXTitle"), "Name:") << "from the label it is labelled by";
    EXPECT_EQ(text(entry, "AXPlaceholderValue"), "Type here");
    EXPECT_EQ(text(entry, "AXValue"), "");
    EXPECT_EQ(tree->attribute(find("AXStaticText", "AXDescription", "Name:"), "AXTitle"), std::unexpected(AXError::noValue));
    ASSERT_TRUE(tree->setAttribute(entry, "AXValue", std::string("héllo")));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return app->hasLine("text héllo"); }));
    EXPECT_EQ(text(entry, "AXValue"), "héllo");

    const AXElement wifi = find("AXCheckBox", "AXTitle", "Turn On Wi-Fi");
    ASSERT_TRUE(wifi);
    EXPECT_EQ(tree->attribute(wifi, "AXValue"), AXValue(std::int64_t(0)));
    ASSERT_TRUE(tree->performAction(wifi, "AXPress"));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return app->hasLine("toggled Turn Off Wi-Fi on"); }));
    EXPECT_EQ(tree->attribute(wifi, "AXValue"), AXValue(std::int64_t(1)));
    EXPECT_EQ(text(wifi, "AXTitle"), "Turn Off Wi-Fi");

    // Items of a closed menu have no place on the screen.
    const AXElement quit = find("AXMenuItem", "AXTitle", "Quit");
    ASSERT_TRUE(quit);
    EXPECT_EQ(tree->attribute(quit, "AXFrame"), std::unexpected(AXError::noValue));
    EXPECT_EQ(tree->attribute(application, "AXMenuBar").has_value(), tree->attribute(application, "AXMainWindow").has_value());
}

TEST_F(AtspiTreeDesktop, readsWhatWasTypedIntoTheEntry) {
    focusApp();
    for (KeySym key : {XK_o, XK_k}) {
        const KeyCode code = XKeysymToKeycode(connection->display(), key);
        XTestFakeKeyEvent(connection->display(), code, True, CurrentTime);
        XTestFakeKeyEvent(connection->display(), code, False, CurrentTime);
    }
    XFlush(connection->display());
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return app->hasLine("text ok"); }));
    EXPECT_EQ(text(find("AXTextField"), "AXValue"), "ok");
    EXPECT_EQ(tree->attribute(find("AXTextField"), "AXFocused"), AXValue(true));
}

// No focus change tells of a password entry that had the focus all along, nor, in time, of one a press moves
// the focus into.
// The answer is kept between changes rather than asked for each time; it follows the session's switch, and a
// watcher hears of each change on the main queue.
TEST_F(AtspiTreeDesktop, whetherTheProcessIsTrustedFollowsTheSessionsSwitch) {
    int changes = 0;
    ASSERT_TRUE(tree->watchTrust([&] { ++changes; }));
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(session);
    auto setSwitch = [&](bool on) {
        GVariant* reply = g_dbus_connection_call_sync(
            session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
            g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(on)), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        return reply != nullptr;
    };
    ASSERT_TRUE(tree->isProcessTrusted());
    ASSERT_TRUE(setSwitch(false));
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return changes > 0 && !tree->isProcessTrusted(); }, std::chrono::seconds(5)));
    const int heard = changes;
    ASSERT_TRUE(setSwitch(true));
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return changes > heard && tree->isProcessTrusted(); }, std::chrono::seconds(5)));
    tree->stopWatchingTrust();
    g_object_unref(session);
}

TEST_F(AtspiTreeDesktop, aPasswordEntryIsSecretFromTheTreesOpeningAndFromAPressOnIt) {
    focusApp();
    auto password = tree->elementAtPosition(tree->systemWide(), centre("password"));
    ASSERT_TRUE(password);
    ASSERT_TRUE(tree->setAttribute(*password, "AXFocused", true));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return app->hasLine("focus password"); }));
    auto opened = AtspiTree::open(*connection, dispatcher.mainQueue());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isSecureTextFocused());
    // A press that puts the focus into a plain field, one on a button (which takes no focus from it), and one on
    // the password entry.
    const std::vector<std::pair<std::string, bool>> presses{{"entry", false}, {"Click Me", false}, {"password", true}, {"Click Me", true}};
    for (const auto& [widget, secret] : presses) EXPECT_EQ(opened->isSecureTextAfterPress(centre(widget)), secret) << widget;
    // A press the busy application cannot answer for counts as a password field until it answers, and no longer.
    ASSERT_FALSE(opened->isSecureTextAfterPress(centre("entry")));
    ::kill(app->pid(), SIGSTOP);
    EXPECT_TRUE(opened->isSecureTextAfterPress(centre("entry")));
    EXPECT_TRUE(opened->isSecureTextFocused());
    ::kill(app->pid(), SIGCONT);
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return !opened->isSecureTextFocused(); }));
}

TEST_F(AtspiTreeDesktop, pressingButtonsReachesTheApplicationAndTheTreeFollowsItsChanges) {
    const AXElement clickMe = find("AXButton", "AXTitle", "Click Me");
    auto actions = tree->actionNames(clickMe);
    ASSERT_TRUE(actions);
    EXPECT_NE(std::find(actions->begin(), actions->end(), "AXPress"), actions->end());
    ASSERT_TRUE(tree->performAction(clickMe, "AXPress"));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return app->hasLine("clicked Click Me"); }));
    EXPECT_EQ(tree->performAction(clickMe, "AXIncrement"), std::unexpected(AXError::actionUnsupported));

    const AXElement list = find("AXList");
    ASSERT_TRUE(tree->performAction(find("AXButton", "AXTitle", "Add"), "AXPress"));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return app->hasLine("list Alpha Beta Gamma Item1"); }));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return children(list).size() == 4; })) << "a stale child list";
}

TEST_F(AtspiTreeDesktop, theElementAtAButtonsCentreIsThatButton) {
    const AXElement clickMe = find("AXButton", "AXTitle", "Click Me");
    const Point centre = this->centre("Click Me");
    EXPECT_EQ(tree->elementAtPosition(tree->systemWide(), centre), clickMe);
    EXPECT_EQ(tree->elementAtPosition(appElement(), centre), clickMe);
    const AXElement row = find("AXStaticText", "AXDescription", "Beta");
    auto rowFrame = frame(row);
    ASSERT_TRUE(rowFrame);
    EXPECT_EQ(tree->elementAtPosition(tree->systemWide(), {rowFrame->midX(), rowFrame->midY()}), row);
    EXPECT_EQ(tree->elementAtPosition(tree->systemWide(), {5, 795}), std::unexpected(AXError::noValue)) << "the bare root window";
}

TEST_F(AtspiTreeDesktop, openMenusReadAsMenuBarItemsMenusAndItemsAndAreFoundAtAPoint) {
    focusApp();
    auto move = [&](Point p) {
        XTestFakeMotionEvent(connection->display(), -1, int(p.x), int(p.y), CurrentTime);
        XFlush(connection->display());
    };
    auto click = [&](Point p) {
        move(p);
        XTestFakeButtonEvent(connection->display(), 1, True, CurrentTime);
        XTestFakeButtonEvent(connection->display(), 1, False, CurrentTime);
        XFlush(connection->display());
    };
    const AXElement edit = find("AXMenuBarItem", "AXTitle", "Edit");
    ASSERT_TRUE(edit) << "a menu hanging from the menu bar is a menu-bar item";
    auto editParent = tree->attribute(edit, "AXParent");
    ASSERT_TRUE(editParent);
    EXPECT_EQ(text(std::get<AXElement>(*editParent), "AXRole"), "AXMenuBar");
    ASSERT_EQ(children(edit).size(), 1u);
    const AXElement editMenu = children(edit)[0];
    EXPECT_EQ(text(editMenu, "AXRole"), "AXMenu");
    EXPECT_EQ(tree->attribute(editMenu, "AXParent"), AXValue(edit));
    EXPECT_EQ(tree->pid(editMenu), app->pid());
    EXPECT_EQ(tree->attribute(editMenu, "AXFrame"), std::unexpected(AXError::noValue)) << "a closed menu has no place";

    click(centre("Edit"));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return app->lastLine("geometry menu-item Insert").has_value(); }));
    const AXElement insert = find("AXMenuItem", "AXTitle", "Insert");
    ASSERT_TRUE(insert);
    EXPECT_EQ(tree->attribute(insert, "AXParent"), AXValue(editMenu));
    ASSERT_EQ(children(insert).size(), 1u);
    const AXElement insertMenu = children(insert)[0];
    EXPECT_EQ(text(insertMenu, "AXRole"), "AXMenu");
    const AXElement signature = children(insertMenu).at(0);
    EXPECT_EQ(text(signature, "AXTitle"), "Signature");
    EXPECT_EQ(tree->attribute(signature, "AXParent"), AXValue(insertMenu));
    // Not drawn yet, the item of the closed submenu is where hovering its opener would show it.
    EXPECT_EQ(frame(signature), frame(insert));

    // The pop-up lies over the toolbar; the point finds the menu's item, not the button under it.
    const Point clearText = centre("menu-item Clear Text");
    auto atClear = tree->elementAtPosition(tree->systemWide(), clearText);
    ASSERT_TRUE(atClear);
    EXPECT_EQ(text(*atClear, "AXTitle"), "Clear Text");
    EXPECT_EQ(tree->attribute(*atClear, "AXParent"), AXValue(editMenu));
    EXPECT_EQ(tree->elementAtPosition(appElement(), clearText), *atClear);
    auto menuFrame = frame(editMenu);
    ASSERT_TRUE(menuFrame) << "an open menu lies where its items are";
    EXPECT_TRUE(menuFrame->contains(clearText));

    move(centre("menu-item Insert"));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return app->lastLine("geometry menu-item Signature").has_value(); }));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return frame(signature) != frame(insert); }));
    EXPECT_EQ(tree->elementAtPosition(tree->systemWide(), centre("menu-item Signature")), signature) << "the submenu covers its parent";
    EXPECT_EQ(tree->elementAtPosition(tree->systemWide(), centre("menu-item Insert")), insert);

    click(centre("menu-item Signature"));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return app->hasLine("menu Signature"); }));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return !frame(signature); })) << "the menus closed";
    auto below = tree->elementAtPosition(tree->systemWide(), clearText);
    ASSERT_TRUE(below);
    EXPECT_EQ(text(*below, "AXRole"), "AXButton") << "with the menus closed the toolbar is there again";
}

TEST_F(AtspiTreeDesktop, movingAndResizingTheWindowThroughTheTreeMovesIt) {
    const AXElement window = find("AXWindow");
    std::optional<Rect> before, client;
    // Once the window manager has placed the window, its frame holds the client area.
    ASSERT_TRUE(x11::testing::pumpUntil([&] {
        before = frame(window);
        client = x11::testing::reportedGeometry(*app, "window");
        return before && client && before->contains(client->origin) && before->size.width >= client->size.width;
    }));
    ASSERT_TRUE(tree->setAttribute(window, "AXPosition", Point{100, 60}));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { auto f = frame(window); return f && f->origin == Point{100, 60}; }))
        << frame(window)->origin.x << "," << frame(window)->origin.y;
    ASSERT_TRUE(tree->setAttribute(window, "AXSize", Size{700, 520}));
    ASSERT_TRUE(x11::testing::pumpUntil([&] { auto f = frame(window); return f && f->size == Size{700, 520}; }))
        << frame(window)->size.width << "x" << frame(window)->size.height;
    EXPECT_EQ(frame(window)->origin, (Point{100, 60}));
    // The application itself sees its client area there, inside the window manager's frame.
    const Rect expected{{100 + client->origin.x - before->origin.x, 60 + client->origin.y - before->origin.y},
                        {700 - (before->size.width - client->size.width), 520 - (before->size.height - client->size.height)}};
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return x11::testing::reportedGeometry(*app, "window") == expected; }))
        << app->lastLine("geometry window").value_or("") << " expected " << expected.origin.x << "," << expected.origin.y << " "
        << expected.size.width << "x" << expected.size.height;
    EXPECT_EQ(tree->setAttribute(find("AXButton", "AXTitle", "Click Me"), "AXPosition", Point{0, 0}),
              std::unexpected(AXError::attributeUnsupported));
}

TEST_F(AtspiTreeDesktop, activationAndWindowChangesReachAnObserver) {
    const AXElement application = appElement();
    // Another application takes the focus first, so that activating this one is a change.
    x11::testing::TestAppProcess other({"--title", "Other"});
    ASSERT_TRUE(x11::testing::pumpUntil([&] {
        AXElement otherApp = tree->application(other.pid());
        auto main = tree->attribute(otherApp, "AXMainWindow");
        return main.has_value();
    }));
    // On a loaded machine the window manager gives it the focus a while after it is shown.
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return other.hasLine("focus entry"); }, std::chrono::seconds(10)));
    const AXElement window = find("AXWindow");
    std::vector<std::pair<AXElement, std::string>> seen;
    auto observer = tree->createObserver(app->pid(), [&](AXElement e, std::string name) { seen.emplace_back(e, name); });
    ASSERT_TRUE(observer);
    for (auto name : {"AXApplicationActivated", "AXMainWindowChanged", "AXFocusedWindowChanged"})
        ASSERT_TRUE(tree->addNotification(*observer, application, name)) << name;
    ASSERT_TRUE(tree->addNotification(*observer, window, "AXWindowMoved"));
    EXPECT_EQ(tree->addNotification(*observer, window, "AXWindowMoved"), std::unexpected(AXError::notificationAlreadyRegistered));
    EXPECT_EQ(tree->addNotification(*observer, window, "AXValueChanged"), std::unexpected(AXError::notificationUnsupported));
    auto has = [&](const AXElement& e, const std::string& name) {
        return std::find(seen.begin(), seen.end(), std::pair{e, name}) != seen.end();
    };

    ASSERT_TRUE(activateUntilSeen(other, [&] { return has(application, "AXApplicationActivated"); }))
        << "the application's activation was never seen";
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return has(window, "AXMainWindowChanged") && has(window, "AXFocusedWindowChanged"); }))
        << [&] { std::string all; for (auto& [e, n] : seen) all += n + "@" + text(e, "AXRole") + " "; return all; }();
    EXPECT_EQ(tree->attribute(application, "AXMainWindow"), AXValue(window));
    EXPECT_TRUE(tree->attribute(application, "AXMenuBar"));

    ASSERT_TRUE(tree->setAttribute(window, "AXPosition", Point{200, 100}));
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return has(window, "AXWindowMoved"); }));

    tree->removeObserver(*observer);
    seen.clear();
    ASSERT_TRUE(tree->setAttribute(window, "AXPosition", Point{150, 90}));
    x11::testing::pumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(seen.empty());
}

TEST_F(AtspiTreeDesktop, aLaterWindowMovesAndTheApplicationActivatesOnlyWhenItChanges) {
    const AXElement application = appElement();
    const AXElement first = find("AXWindow");
    // Another application takes the focus first, so that activating this one is a change.
    x11::testing::TestAppProcess other({"--title", "Other"});
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return tree->attribute(tree->application(other.pid()), "AXMainWindow").has_value(); }));
    const auto focusOther = [&] { AtspiTreeDesktop::focusOther(other); };
    // A loaded window manager may not have given the new window the focus yet: ask, and wait until it has it.
    bool otherFocused = false;
    for (int ask = 0; ask < 30 && !otherFocused; ++ask) {
        focusOther();
        otherFocused = x11::testing::pumpUntil([&] { return other.hasLine("focus entry"); }, std::chrono::seconds(1));
    }
    ASSERT_TRUE(otherFocused) << "the other application did not take the focus";
    std::vector<std::pair<AXElement, std::string>> seen;
    auto observer = tree->createObserver(app->pid(), [&](AXElement e, std::string name) { seen.emplace_back(e, name); });
    ASSERT_TRUE(observer);
    for (auto name : {"AXApplicationActivated", "AXMainWindowChanged", "AXWindowMoved"})
        ASSERT_TRUE(tree->addNotification(*observer, application, name)) << name;
    auto count = [&](const std::string& name) { return std::count_if(seen.begin(), seen.end(), [&](auto& s) { return s.second == name; }); };
    ASSERT_TRUE(activateUntilSeen(other, [&] { return count("AXApplicationActivated") >= 1; }))
        << "the application's activation was never seen";
    x11::testing::pumpFor(std::chrono::milliseconds(300));
    const auto activations = count("AXApplicationActivated");

    // A second window of the same application: its main window changes, the application stays active.
    ::kill(app->pid(), SIGUSR1);
    AXElement second;
    ASSERT_TRUE(x11::testing::pumpUntil([&] {
        for (auto& [e, name] : seen)
            if (name == "AXMainWindowChanged" && text(e, "AXTitle") == "Second") second = e;
        return bool(second);
    })) << "the second window was never activated";
    x11::testing::pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(count("AXApplicationActivated"), activations);

    // Opened after the observer was added, it is watched all the same.
    ASSERT_TRUE(tree->setAttribute(second, "AXPosition", Point{800, 300}));
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return std::ranges::find(seen, std::pair{second, std::string("AXWindowMoved")}) != seen.end(); }));

    // In the background its main and focused window is the one it had last.
    focusOther();
    ASSERT_TRUE(x11::testing::pumpUntil([&] {
        auto otherMain = tree->attribute(tree->application(other.pid()), "AXMainWindow");
        return otherMain.has_value() && tree->attribute(application, "AXMainWindow") == AXValue(second);
    })) << "no main window in the background";
    EXPECT_EQ(tree->attribute(application, "AXFocusedWindow"), AXValue(second));
    EXPECT_EQ(tree->attribute(second, "AXMain"), AXValue(true));
    EXPECT_EQ(tree->attribute(first, "AXMain"), AXValue(false));

    // Back from another application: that is a change.
    focusApp();
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return count("AXApplicationActivated") == activations + 1; }));
}

TEST_F(AtspiTreeDesktop, aKeyboardGrabThatTakesTheFocusAndGivesItBackChangesNothing) {
    const AXElement application = appElement();
    x11::testing::TestAppProcess other({"--title", "Other"});
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return tree->attribute(tree->application(other.pid()), "AXMainWindow").has_value(); }));
    std::vector<std::string> seen;
    auto observer = tree->createObserver(app->pid(), [&](AXElement, std::string name) { seen.push_back(name); });
    ASSERT_TRUE(observer);
    for (auto name : {"AXApplicationActivated", "AXMainWindowChanged"})
        ASSERT_TRUE(tree->addNotification(*observer, application, name)) << name;
    ASSERT_TRUE(activateUntilSeen(other, [&] { return std::ranges::count(seen, "AXMainWindowChanged") >= 1; }))
        << "the application's activation was never seen";
    x11::testing::pumpFor(std::chrono::milliseconds(300));
    seen.clear();
    // As the grabbed Escape of a double Escape does: the window loses the focus to the grab and gets it back.
    Display* display = connection->display();
    for (int press = 0; press < 2; ++press) {
        ASSERT_EQ(XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime),
                  GrabSuccess);
        XFlush(display);
        x11::testing::pumpFor(std::chrono::milliseconds(150));
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
        x11::testing::pumpFor(std::chrono::milliseconds(150));
    }
    x11::testing::pumpFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(seen.empty()) << seen.size() << " notifications, the first " << (seen.empty() ? "" : seen.front());
}

TEST_F(AtspiTreeDesktop, theRowsOfATreeViewAreItsRowsAndAClickOnEachChoosesIt) {
    x11::testing::TestAppProcess other({"--tree-view", "--title", "Tree"});
    AXElement table;
    ASSERT_TRUE(x11::testing::pumpUntil([&] {
        const AXElement otherApp = tree->application(other.pid());
        table = find("AXOutline", {}, {}, otherApp);
        if (!table) table = find("AXTable", {}, {}, otherApp);
        return bool(table);
    }));
    // The toolkit publishes the two column headers and the six cells as the view's children.
    EXPECT_EQ(children(table).size(), 8u);
    auto rows = tree->attribute(table, "AXRows");
    ASSERT_TRUE(rows);
    const auto& list = std::get<std::vector<AXElement>>(*rows);
    ASSERT_EQ(list.size(), 3u) << "rows, not headers or every cell";
    auto click = [&](Point p) {
        XTestFakeMotionEvent(connection->display(), -1, int(p.x), int(p.y), CurrentTime);
        XTestFakeButtonEvent(connection->display(), 1, True, CurrentTime);
        XTestFakeButtonEvent(connection->display(), 1, False, CurrentTime);
        XFlush(connection->display());
    };
    const char* names[] = {"Apple", "Banana", "Cherry"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto f = frame(list[i]);
        ASSERT_TRUE(f) << i;
        click({f->midX(), f->midY()});
        EXPECT_TRUE(x11::testing::pumpUntil([&] { return other.hasLine(std::string("tree-selected ") + names[i]); })) << names[i];
    }
}

TEST_F(AtspiTreeDesktop, aMessageDialogIsAWindowAndItsButtonIsFoundAtItsPlace) {
    x11::testing::TestAppProcess other({"--message-dialog", "--title", "Document"});
    ASSERT_TRUE(x11::testing::pumpUntil([&] { return other.hasLine("dialog shown"); }));
    const AXElement otherApp = tree->application(other.pid());
    AXElement dialog;
    ASSERT_TRUE(x11::testing::pumpUntil([&] {
        auto windows = tree->attribute(otherApp, "AXWindows");
        if (!windows || std::get<std::vector<AXElement>>(*windows).size() != 2) return false;
        dialog = std::get<std::vector<AXElement>>(*windows)[1];
        return true;
    })) << "the message dialog is one of the application's windows";
    EXPECT_EQ(text(dialog, "AXRole"), "AXWindow");
    const AXElement discard = find("AXButton", "AXTitle", "Discard", dialog);
    ASSERT_TRUE(discard);
    // Once the window manager has placed and focused it, the point of its button is the button, not the document.
    EXPECT_TRUE(x11::testing::pumpUntil([&] {
        auto f = frame(discard);
        return f && tree->elementAtPosition(tree->systemWide(), {f->midX(), f->midY()}) == discard;
    }));
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return tree->attribute(otherApp, "AXFocusedWindow") == AXValue(dialog); }));
}

TEST_F(AtspiTreeDesktop, aHangingApplicationFailsTheReadInsteadOfHangingQuillory) {
    const AXElement clickMe = find("AXButton", "AXTitle", "Click Me");
    ASSERT_TRUE(frame(clickMe));
    ::kill(app->pid(), SIGSTOP);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tree->attribute(clickMe, "AXFrame"), std::unexpected(AXError::cannotComplete));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    ::kill(app->pid(), SIGCONT);
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return frame(clickMe).has_value(); }));
}

TEST_F(AtspiTreeDesktop, elementsOfAnApplicationThatQuitFailAsInvalid) {
    const AXElement clickMe = find("AXButton", "AXTitle", "Click Me");
    const platform::Pid pid = app->pid();
    app.reset();
    // The bus notices the closed connection a moment later; from then on the element is gone.
    EXPECT_TRUE(x11::testing::pumpUntil([&] {
        auto read = tree->attribute(clickMe, "AXFrame");
        return !read && (read.error() == AXError::invalidUIElement || read.error() == AXError::cannotComplete);
    }));
    EXPECT_TRUE(x11::testing::pumpUntil([&] { return !tree->attribute(tree->application(pid), "AXRole"); }));
}

TEST_F(AtspiTreeDesktop, readsAreSafeFromManyThreadsAtOnce) {
    std::vector<AXElement> buttons;
    for (auto title : {"Add", "Move Up", "Move Down", "Save", "Click Me"}) buttons.push_back(find("AXButton", "AXTitle", title));
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const AXElement& b = buttons[(t + i) % buttons.size()];
                auto title = tree->attribute(b, "AXTitle");
                auto parent = tree->attribute(b, "AXParent");
                if (!title || !parent || !tree->pid(b)) ++wrong;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace quillory::atspi
