// The editor's JSON and the toolkit's headers before the X headers, whose macros clash with them.
#include "ui/editor/DateFormatTokensEditorViewController.h"
#include "platform/gtk/GtkMenus.h"
#include "platform/gtk/NamedColors.h"
#include "platform/gtk/TokenField.h"
#include "platform/gtk/ViewReconciler.h"
#include "platform/gtk/testing/GtkDesktopTesting.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace quillory {
namespace {

using gtk::testing::pumpFor;
using gtk::testing::pumpUntil;
using gtk::testing::screenCentre;
using gtk::testing::screenPoint;

bool drawn(GtkWidget* widget) { return widget && gtk_widget_get_mapped(widget) && gtk_widget_get_allocated_width(widget) > 1; }

// Whether the chip shows the arrow of its alternatives menu.
bool showsMenuArrow(GtkWidget* chip) {
    bool shown = false;
    gtk_container_forall(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(chip))), +[](GtkWidget* child, gpointer found) {
        if (GTK_IS_IMAGE(child) && gtk_widget_get_visible(child)) *static_cast<bool*>(found) = true;
    }, &shown);
    return shown;
}

class DateFormatTokensEditorDesktop : public gtk::testing::GtkDesktopTest {
protected:
    void TearDown() override {
        if (window) gtk_widget_destroy(window);
        pumpFor(100ms);
        GtkDesktopTest::TearDown();
    }

    // The editor in a window of its own, drawn.
    void showEditor() {
        host.observe(editor);
        options.colors = &colors;
        options.factories[platform::ViewKind::tokenField] = gtk::tokenFieldFactory(menus);
        views.emplace(host, options);
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), "Date format");
        gtk_window_set_default_size(GTK_WINDOW(window), 520, 180);
        gtk_window_move(GTK_WINDOW(window), 60, 60);
        gtk_container_add(GTK_CONTAINER(window), views->root());
        // Everything shown at once, as a popover shows its content.
        gtk_widget_show_all(window);
        main = views->widgetForNode("mainTokenField");
        year = views->widgetForNode("yearTokenField");
        ASSERT_TRUE(pumpUntil([&] { return drawn(main) && !gtk::tokenFieldChips(year).empty() && drawn(gtk::tokenFieldChips(year)[0]); }))
            << "the editor never showed";
        pumpFor(300ms);
    }
    SystemClock clock;
    LocaleSettings locale{LocaleSettings::Values{"en_US", "gregorian", "UTC"}};
    std::vector<DateFormat> reported;
    DateFormatTokensEditorViewController editor{
        DateFormat{{DateFormatPart::dateField(DateFormatField::monthFull), DateFormatPart::rawString(" ")}},
        [this](const DateFormat& format) { reported.push_back(format); }, clock, locale};
    gtk::GtkMenus menus{dispatcher.mainQueue(), [](std::int64_t) -> gtk::NativeWindow* { return nullptr; },
                        platform::Path(QUILLORY_SOURCE_DIR) / "resources/Quillory.app/Contents/Resources", "com.quillory.Quillory"};
    GtkWidget* window = nullptr;
    platform::ViewHost host{dispatcher.mainQueue(), [this] { return editor.render(); }};
    gtk::NamedColors colors;
    gtk::ViewReconciler::Options options;
    std::optional<gtk::ViewReconciler> views;
    GtkWidget* main = nullptr;
    GtkWidget* year = nullptr;
};

TEST_F(DateFormatTokensEditorDesktop, aPrototypeChipDraggedIntoTheMainFieldAndTextTypedAfterItMakeTheFormat) {
    showEditor();
    if (HasFatalFailure()) return;
    ASSERT_EQ(gtk::tokenFieldChips(main).size(), 1u);
    EXPECT_TRUE(showsMenuArrow(gtk::tokenFieldChips(main)[0]));
    EXPECT_FALSE(showsMenuArrow(gtk::tokenFieldChips(year)[0])) << "a prototype token has no menu";

    // Carried in small steps, as a hand does, and let go at the field's end.
    const Point from = screenCentre(gtk::tokenFieldChips(year)[0]);
    const Point to = screenPoint(main, gtk_widget_get_allocated_width(main) - 30, gtk_widget_get_allocated_height(main) / 2.0);
    drag(from, to, 12);
    ASSERT_TRUE(pumpUntil([&] { return !reported.empty(); })) << "the drop reached no field";
    EXPECT_EQ(reported.back(), (DateFormat{{DateFormatPart::dateField(DateFormatField::monthFull), DateFormatPart::rawString(" "),
                                            DateFormatPart::dateField(DateFormatField::year)}}));
    ASSERT_TRUE(pumpUntil([&] { return gtk::tokenFieldChips(main).size() == 2; }));
    EXPECT_EQ(gtk::tokenFieldChips(year).size(), 1u) << "the prototype keeps its chip";

    // Typed after the new chip: one literal at the end.
    const auto segments = gtk::tokenFieldSegments(main);
    ASSERT_EQ(segments.size(), 3u);
    click(screenPoint(segments.back(), gtk_widget_get_allocated_width(segments.back()) - 10, gtk_widget_get_allocated_height(segments.back()) / 2.0));
    ASSERT_TRUE(x11::testing::typeAsAPerson(*connection, ", "));
    ASSERT_TRUE(pumpUntil([&] { return reported.back().parts.size() == 4 && reported.back().parts.back() == DateFormatPart::rawString(", "); }))
        << reported.back().tokenString();
    EXPECT_EQ(gtk::tokenFieldSegments(main).back(), segments.back()) << "the entry typed into stays";
    // Chords are commands, never text.
    const auto typed = reported.size();
    for (KeySym modifier : {XK_Super_L, XK_Alt_L, XK_Control_L}) pressKey(XK_z, modifier);
    pumpFor(300ms);
    EXPECT_EQ(reported.size(), typed);
    EXPECT_EQ(reported.back().parts.back(), DateFormatPart::rawString(", "));

    // A drop onto a prototype field is refused there.
    const auto reports = reported.size();
    drag(screenCentre(gtk::tokenFieldChips(main)[0]), screenCentre(year), 12);
    pumpFor(500ms);
    EXPECT_EQ(reported.size(), reports);
    EXPECT_EQ(gtk::tokenFieldChips(year).size(), 1u);
    keepScreenshot("dragged");
}

TEST_F(DateFormatTokensEditorDesktop, aChipsMenuChoosesAnotherFormAndACopiedChipPastesAsANewOne) {
    showEditor();
    if (HasFatalFailure()) return;
    const std::string shortMonth = textFor(DateFormatField::monthFirstThree, clock.wallNow(), locale);
    bool ticked = false;
    whenMenuShows([this] { return menus.openPopUp(); }, [&](GtkMenu* open) {
        GtkWidget* current = gtk::testing::menuItemTitled(open, textFor(DateFormatField::monthFull, clock.wallNow(), locale));
        ticked = current && GTK_IS_CHECK_MENU_ITEM(current) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(current));
        keepScreenshot("menu");
        if (GtkWidget* item = gtk::testing::menuItemTitled(open, shortMonth))
            click(screenCentre(item));
        else
            pressKey(XK_Escape);
    });
    click(screenCentre(gtk::tokenFieldChips(main)[0]), 3);
    ASSERT_TRUE(pumpUntil([&] { return !reported.empty(); })) << "no alternative was chosen";
    EXPECT_TRUE(ticked) << "the token's own form is ticked";
    EXPECT_EQ(reported.back(), (DateFormat{{DateFormatPart::dateField(DateFormatField::monthFirstThree), DateFormatPart::rawString(" ")}}));
    ASSERT_TRUE(pumpUntil([&] {
        const auto chips = gtk::tokenFieldChips(main);
        return chips.size() == 1 && drawn(chips[0]);
    }));

    // Selected by a click, copied and pasted after itself with the keys.
    click(screenCentre(gtk::tokenFieldChips(main)[0]));
    pressKey(XK_c, XK_Control_L);
    pressKey(XK_v, XK_Control_L);
    ASSERT_TRUE(pumpUntil([&] { return reported.back().parts.size() == 3; })) << reported.back().tokenString();
    EXPECT_EQ(reported.back(), (DateFormat{{DateFormatPart::dateField(DateFormatField::monthFirstThree),
                                            DateFormatPart::dateField(DateFormatField::monthFirstThree), DateFormatPart::rawString(" ")}}));
    const auto ids = editor.mainObjects();
    EXPECT_NE(std::get<IdentifiableDateFormatPart>(ids[0]).id, std::get<IdentifiableDateFormatPart>(ids[1]).id);
    pumpFor(300ms);
    keepScreenshot("pasted");
}

// Typing in the main field, then a click on the help text: the field is no longer edited, and what was typed stays.
TEST_F(DateFormatTokensEditorDesktop, aClickOutsideTheEditedTextEndsTheEditing) {
    showEditor();
    if (HasFatalFailure()) return;
    const auto segments = gtk::tokenFieldSegments(main);
    ASSERT_FALSE(segments.empty());
    click(screenPoint(segments.back(), gtk_widget_get_allocated_width(segments.back()) - 10, gtk_widget_get_allocated_height(segments.back()) / 2.0));
    ASSERT_TRUE(x11::testing::typeAsAPerson(*connection, "x"));
    ASSERT_TRUE(pumpUntil([&] { return !reported.empty(); })) << "the typing reached no field";
    const auto edited = [&] {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        return focus && GTK_IS_ENTRY(focus) && (focus == main || gtk_widget_is_ancestor(focus, main));
    };
    ASSERT_TRUE(edited()) << "the field being typed in has the focus";
    const auto typed = reported.back();

    GtkWidget* help = views->widgetForNode("prototypeHelpLabel");
    click(screenPoint(help, 10, gtk_widget_get_allocated_height(help) / 2.0));
    EXPECT_TRUE(pumpUntil([&] { return !edited(); })) << "the field is still being edited";
    EXPECT_EQ(reported.back(), typed);
    keepScreenshot("editing-ended");
}

} // namespace
} // namespace quillory
