#include "platform/gtk/testing/GtkDesktopTesting.h"
#include "platform/gtk/GtkAlerts.h"

namespace quillory::gtk {
namespace {

using testing::pumpFor;
using testing::pumpUntil;
using testing::TestWindow;

class GtkAlertsDesktopTest : public testing::GtkDesktopTest {};

TEST_F(GtkAlertsDesktopTest, aSheetIsAnsweredByPressingItsSecondButtonWithTheCheckBoxTicked) {
    openAccessibility();
    TestWindow window("Macros", 1, 60, 60);
    GtkAlerts alerts(dispatcher.mainQueue());
    std::optional<platform::AlertAnswer> answer;
    alerts.beginSheet(window,
                      {.messageText = "Delete the macro?", .informativeText = "It cannot be restored.",
                       .buttons = {"Delete", "Keep", "Cancel"}, .checkboxTitle = "Don't ask again"},
                      [&](platform::AlertAnswer a) { answer = a; });

    ASSERT_TRUE(onWorker([&] {
        auto box = findOwn("AXCheckBox", "Don't ask again");
        return box && tree->performAction(box, "AXPress").has_value();
    })) << "the check box was not found or not pressed";
    keepScreenshot("sheet");
    ASSERT_TRUE(onWorker([&] {
        auto keep = findOwn("AXButton", "Keep");
        return keep && tree->performAction(keep, "AXPress").has_value();
    }));
    ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->response, 1001);
    EXPECT_EQ(answer->checkbox, platform::CheckState::on);
    EXPECT_EQ(answer->popUpIndex, -1);
    EXPECT_FALSE(shownToplevel([](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w); })) << "the sheet stayed";
}

TEST_F(GtkAlertsDesktopTest, textThatIsNotUtf8IsShownRepairedAndSaidAsAFault) {
    // Through the accessibility bridge such text would reach D-Bus, which ends the program.
    openAccessibility();
    TestWindow window("Macros", 1, 60, 60);
    GtkAlerts alerts(dispatcher.mainQueue());
    alerts.beginSheet(window, {.messageText = "Macro not found", .informativeText = "Named \"\xff\xfe\xed\xa0\x80x\".",
                               .buttons = {"O\xc3"}},
                      [](platform::AlertAnswer) {});
    EXPECT_TRUE(onWorker([&] { return bool(findOwn("AXButton", "O\uFFFD")); })) << "the button was not read";
    EXPECT_TRUE(onWorker([&] { return bool(findOwn("AXStaticText", "AXDescription", "Named \"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDx\"."));
    }))
        << "the text was not read repaired";
    alerts.endSheet(window);
    // Each text that slipped past its repair is said once, and the tests count it.
    EXPECT_EQ(takeToolkitWarnings(), 2);
}

TEST_F(GtkAlertsDesktopTest, aSheetIsCentredOverItsWindowAndFollowsItWhenTheWindowMoves) {
    TestWindow window("Macros", 1, 40, 40);
    GtkAlerts alerts(dispatcher.mainQueue());
    alerts.beginSheet(window, {.messageText = "There were some issues during import", .buttons = {"OK"}}, [](platform::AlertAnswer) {});
    GtkWindow* sheet = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (sheet = shownToplevel([](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w); })) != nullptr; }));
    // Where the window manager has both: the centres agree to a few pixels, across and down.
    const auto offCentre = [&] {
        int x = 0, y = 0, width = 0, height = 0, sx = 0, sy = 0, swidth = 0, sheight = 0;
        gtk_window_get_position(window.gtkWindow(), &x, &y);
        gtk_window_get_size(window.gtkWindow(), &width, &height);
        gtk_window_get_position(sheet, &sx, &sy);
        gtk_window_get_size(sheet, &swidth, &sheight);
        return std::max(std::abs((x + width / 2) - (sx + swidth / 2)), std::abs((y + height / 2) - (sy + sheight / 2)));
    };
    EXPECT_TRUE(pumpUntil([&] { return offCentre() <= 4; })) << "off the window's centre by " << offCentre();
    gtk_window_move(window.gtkWindow(), 420, 300);
    EXPECT_TRUE(pumpUntil([&] { return offCentre() <= 4; })) << "left behind by " << offCentre();
    keepScreenshot("centredSheet");
    alerts.endSheet(window);
}

TEST_F(GtkAlertsDesktopTest, aPromptParkedOnOneWindowLeavesTheOtherUsable) {
    TestWindow runner("Runner", 1, 20, 40), other("Editor", 2, 660, 40);
    ASSERT_TRUE(pumpUntil([&] { return runner.buttonCentre() && other.buttonCentre(); }));
    GtkAlerts alerts(dispatcher.mainQueue());
    bool answered = false;
    alerts.beginSheet(runner, {.messageText = "Continue the macro?", .buttons = {"Continue", "Stop"}},
                      [&](platform::AlertAnswer) { answered = true; });
    GtkWindow* sheet = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (sheet = shownToplevel([](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w); })); }));
    EXPECT_EQ(gtk_window_get_transient_for(sheet), runner.gtkWindow());
    EXPECT_TRUE(gtk_window_get_modal(sheet));
    EXPECT_EQ(gtk_window_get_group(sheet), gtk_window_get_group(runner.gtkWindow()));
    EXPECT_NE(gtk_window_get_group(sheet), gtk_window_get_group(other.gtkWindow()));
    pumpFor(std::chrono::milliseconds(300));

    click(*runner.buttonCentre());
    click(*other.buttonCentre());
    click(*other.buttonCentre());
    EXPECT_EQ(runner.clicks, 0) << "the window under the sheet took a click";
    EXPECT_EQ(other.clicks, 2) << "the other window did not take its clicks";
    keepScreenshot("sheet");

    // Closed by the program: no answer, and the window is usable again.
    alerts.endSheet(runner);
    pumpFor(std::chrono::milliseconds(300));
    click(*runner.buttonCentre());
    EXPECT_EQ(runner.clicks, 1);
    EXPECT_FALSE(answered);
}

TEST_F(GtkAlertsDesktopTest, endingAWindowsSheetClosesThatWindowsFrontSheetAndNoOther) {
    TestWindow first("Macros", 1, 20, 40), second("Runner", 2, 660, 40);
    GtkAlerts alerts(dispatcher.mainQueue());
    int answers = 0;
    const auto count = [&](platform::AlertAnswer) { ++answers; };
    alerts.beginSheet(first, {.messageText = "Older on the first", .buttons = {"OK"}}, count);
    alerts.beginSheet(second, {.messageText = "On the second", .buttons = {"OK"}}, count);
    alerts.beginSheet(first, {.messageText = "Newer on the first", .buttons = {"OK"}}, count);
    const auto showing = [&](std::string_view text) {
        return shownToplevel([&](GtkWindow* w) {
                   if (!GTK_IS_MESSAGE_DIALOG(w)) return false;
                   g_autofree gchar* shown = nullptr;
                   g_object_get(w, "text", &shown, nullptr);
                   return shown && text == shown;
               }) != nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] { return showing("Older on the first") && showing("On the second") && showing("Newer on the first"); }));
    keepScreenshot("threeSheets");

    alerts.endSheet(second);
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(showing("On the second"));
    EXPECT_TRUE(showing("Older on the first"));
    EXPECT_TRUE(showing("Newer on the first"));

    alerts.endSheet(first);
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(showing("Newer on the first")) << "the front sheet is the one begun last";
    EXPECT_TRUE(showing("Older on the first"));
    alerts.endSheet(first);
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(showing("Older on the first"));
    EXPECT_EQ(answers, 0) << "an ended sheet gives no answer";
}

TEST_F(GtkAlertsDesktopTest, escapeAnswersWithCancelAndThePopUpGivesItsChoice) {
    TestWindow window("Macros", 1, 60, 60);
    GtkAlerts alerts(dispatcher.mainQueue());
    std::optional<platform::AlertAnswer> answer;
    alerts.beginSheet(window,
                      {.messageText = "Export as", .buttons = {"Export", "Cancel"}, .popUp = platform::PopUpSpec{{"JSON", "Text"}, 1}},
                      [&](platform::AlertAnswer a) { answer = a; });
    GtkWindow* sheet = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        sheet = shownToplevel([](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w); });
        return sheet && gtk_window_is_active(sheet);
    })) << "the sheet did not take the focus";
    keepScreenshot("pop-up");
    pressKey(XK_Escape);
    ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->response, 1001);
    EXPECT_EQ(answer->popUpIndex, 1);

    // Without a "Cancel" button Escape leaves the alert waiting.
    answer.reset();
    alerts.beginSheet(window, {.messageText = "Saved", .buttons = {"OK", "Show"}}, [&](platform::AlertAnswer a) { answer = a; });
    ASSERT_TRUE(pumpUntil([&] {
        sheet = shownToplevel([](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w); });
        return sheet && gtk_window_is_active(sheet);
    }));
    pressKey(XK_Escape);
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(shownToplevel([](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w); }));
    pressKey(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->response, 1000);
}

TEST_F(GtkAlertsDesktopTest, aModalAlertHasNoParentAndReturnsThePressedButton) {
    openAccessibility();
    TestWindow window("Macros", 1, 60, 60);
    GtkAlerts alerts(dispatcher.mainQueue());
    struct Seen {
        bool dialog = false, parentless = false;
    } seen;
    // The alert holds the main loop in its own; the press comes from a worker while it waits.
    auto pressing = std::async(std::launch::async, [&] {
        auto stop = findOwn("AXButton", "Stop");
        return stop && tree->performAction(stop, "AXPress").has_value();
    });
    guint inspect = g_timeout_add(20, +[](gpointer data) {
        auto* s = static_cast<Seen*>(data);
        GList* all = gtk_window_list_toplevels();
        for (GList* w = all; w; w = w->next)
            if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) {
                s->dialog = true;
                s->parentless = !gtk_window_get_transient_for(GTK_WINDOW(w->data));
            }
        g_list_free(all);
        return s->dialog ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }, &seen);
    auto answer = alerts.runModal({.messageText = "Quit while recording?", .buttons = {"Continue", "Stop"},
                                   .checkboxTitle = "Don't ask again"});
    if (!seen.dialog) g_source_remove(inspect);
    EXPECT_TRUE(pressing.get());
    EXPECT_EQ(answer.response, 1001);
    EXPECT_EQ(answer.checkbox, platform::CheckState::off);
    EXPECT_TRUE(seen.dialog);
    EXPECT_TRUE(seen.parentless);
}

} // namespace
} // namespace quillory::gtk
