#include "platform/KeyboardLayout.h"
#include "platform/gtk/testing/GtkDesktopTesting.h"
#include "platform/gtk/GtkMenus.h"
#include "platform/ViewTree.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

using namespace std::chrono_literals;

namespace quillory::gtk {
namespace {

using platform::Menu;
using platform::MenuItem;
using testing::pumpFor;
using testing::pumpUntil;
using testing::screenCentre;
using testing::screenFrame;

const platform::Path resources = platform::Path(QUILLORY_SOURCE_DIR) / "resources/Quillory.app/Contents/Resources";

// The main loop, with every change of its tracking written down.
class TrackingLog final : public RunLoop {
public:
    explicit TrackingLog(RunLoop& inner) : inner_(inner) {}
    void post(Task task) override { inner_.post(std::move(task)); }
    TimerId postAfter(Duration delay, Task task, TimerMode mode) override { return inner_.postAfter(delay, std::move(task), mode); }
    void cancel(TimerId id) override { inner_.cancel(id); }
    bool isCurrent() const override { return inner_.isCurrent(); }
    Timer repeating(Duration interval, Task task, TimerMode mode) override { return inner_.repeating(interval, std::move(task), mode); }
    void addEndOfTurnObserver(Task observer) override { inner_.addEndOfTurnObserver(std::move(observer)); }
    void setTracking(bool tracking) override {
        changes.push_back(tracking);
        inner_.setTracking(tracking);
    }
    void syncFrom(Task task) override { inner_.syncFrom(std::move(task)); }
    void run() override { inner_.run(); }
    void stop() override { inner_.stop(); }
    std::vector<bool> changes;

private:
    RunLoop& inner_;
};

// A plain window of the test's own: the program's window number 1, holding the status item's icon and a button
// as the view "target".
class MenusWindow final : public NativeWindow {
public:
    MenusWindow() {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), "Menus");
        gtk_window_set_default_size(GTK_WINDOW(window_), 480, 360);
        gtk_window_move(GTK_WINDOW(window_), 100, 80);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
        gtk_container_set_border_width(GTK_CONTAINER(box), 24);
        GdkPixbuf* icon = gdk_pixbuf_new_from_file_at_size((resources / "menu-bar-icon.svg").c_str(), 64, 64, nullptr);
        iconLoaded = icon != nullptr;
        if (icon) {
            gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(icon), FALSE, FALSE, 0);
            g_object_unref(icon);
        }
        target_ = gtk_button_new_with_label("More");
        gtk_box_pack_start(GTK_BOX(box), target_, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window_), box);
        gtk_widget_show_all(window_);
    }
    ~MenusWindow() override { gtk_widget_destroy(window_); }
    GtkWindow* gtkWindow() const override { return GTK_WINDOW(window_); }
    GtkWidget* widgetForNode(std::string_view nodeId) const override {
        if (nodeId.empty()) return window_;
        return nodeId == "target" ? target_ : nullptr;
    }
    bool iconLoaded = false;

private:
    GtkWidget* window_ = nullptr;
    GtkWidget* target_ = nullptr;
};

GtkWidget* itemTitled(GtkMenu* menu, std::string_view title) { return testing::menuItemTitled(menu, title); }

bool shown(GtkWidget* widget) {
    return widget && gtk_widget_get_mapped(widget) && gtk_widget_get_allocated_width(widget) > 1;
}

class MenusDesktopTest : public testing::GtkDesktopTest {
protected:
    void SetUp() override {
        GtkDesktopTest::SetUp();
        if (HasFatalFailure()) return;
        window.emplace();
        menus.emplace(
            loop, [this](std::int64_t number) -> NativeWindow* { return number == 1 ? &*window : nullptr; }, resources,
            "com.quillory.Quillory");
        ASSERT_TRUE(pumpUntil([&] { return shown(window->widgetForNode("target")); }))
            << "the test window did not show";
        pumpFor(200ms);
    }
    void TearDown() override {
        menus.reset();
        window.reset();
        GtkDesktopTest::TearDown();
    }

    // Runs `user` on the nested loop of the menu popped up next, once that menu shows.
    void whenMenuShows(std::function<void(GtkMenu*)> user) {
        GtkDesktopTest::whenMenuShows([this] { return menus->openPopUp(); }, std::move(user));
    }

    TrackingLog loop{dispatcher.mainQueue()};
    std::optional<MenusWindow> window;
    std::optional<GtkMenus> menus;
};

// Every chosen item reports the number it carries as its represented object.
struct Chooser {
    std::vector<int> chosen;
    MenuItem item(std::string title, int value) {
        return {.id = title, .title = title, .representedObject = value,
                .onSelect = [this](const MenuItem& sender) { chosen.push_back(std::any_cast<int>(sender.representedObject)); }};
    }
};

TEST_F(MenusDesktopTest, aPopUpMenuOpensAtThePointOfTheViewAndTheClickedItemsHandlerRunsBeforeItReturns) {
    Chooser chooser;
    auto repeat = chooser.item("Repeat Macro...", 1);
    repeat.key = "\n";
    repeat.modifierMask = 0x80000 | platform::commandModifierFlag;
    auto duplicate = chooser.item("Duplicate Macro", 2);
    duplicate.key = "d";
    duplicate.modifierMask = platform::commandModifierFlag;
    auto ticked = chooser.item("Uses Only Coordinate Clicks", 3);
    ticked.state = platform::CheckState::on;
    auto hidden = chooser.item("Run Apple Shortcut...", 4);
    hidden.hidden = true;
    const Menu menu{.title = "More",
                    .items = {repeat, {.separator = true}, ticked, hidden, {.id = "bare", .title = "Nothing To Do"}, duplicate}};

    EXPECT_TRUE(window->iconLoaded) << "the status item's icon does not load";
    const auto target = screenFrame(window->widgetForNode("target"));
    std::optional<GdkRectangle> menuFrame;
    bool bareSensitive = true, hiddenShown = true, tickedActive = false;
    whenMenuShows([&](GtkMenu* open) {
        menuFrame = screenFrame(gtk_widget_get_toplevel(GTK_WIDGET(open)));
        bareSensitive = gtk_widget_is_sensitive(itemTitled(open, "Nothing To Do"));
        GtkWidget* hiddenItem = itemTitled(open, "Run Apple Shortcut...");
        hiddenShown = hiddenItem && gtk_widget_get_visible(hiddenItem);
        tickedActive = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(itemTitled(open, "Uses Only Coordinate Clicks")));
        keepScreenshot("menu");
        click(screenCentre(itemTitled(open, "Duplicate Macro")));
    });
    menus->popUp(menu, std::nullopt, {0, 30}, {.windowNumber = 1, .nodeId = "target"});

    EXPECT_EQ(chooser.chosen, std::vector{2});
    ASSERT_TRUE(menuFrame);
    // Menus keep a margin of their own around the items; the corner is within it of the point asked for.
    EXPECT_NEAR(menuFrame->x, target.x, 12);
    EXPECT_NEAR(menuFrame->y, target.y + 30, 12);
    EXPECT_FALSE(bareSensitive) << "an item that does nothing is disabled in a menu that enables its items itself";
    EXPECT_FALSE(hiddenShown);
    EXPECT_TRUE(tickedActive);
    EXPECT_EQ(loop.changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(menus->openPopUp(), nullptr);
}

TEST_F(MenusDesktopTest, aRowThatDrawsItselfGivesTheItemsTextAndCheckAndHearsWhileItIsHighlighted) {
    Chooser chooser;
    std::vector<bool> hovers;
    auto rowItem = [&](std::string text, bool checked, int value) {
        MenuItem item = chooser.item(text, value);
        item.title.clear();
        item.row = [&hovers, text, checked] {
            platform::ViewNode row{.kind = platform::ViewKind::zstack};
            if (checked) row.children.push_back({.kind = platform::ViewKind::image, .attrs = {.image = "Checkmark"}});
            row.children.push_back({.kind = platform::ViewKind::text, .attrs = {.text = text}});
            row.on.hover = [&hovers](bool inside) { hovers.push_back(inside); };
            return row;
        };
        return item;
    };
    const Menu menu{.items = {rowItem("anywhere", false, 1), rowItem("in Notes", true, 2)}};
    bool checkedShown = false, plainUnchecked = false;
    whenMenuShows([&](GtkMenu* open) {
        GtkWidget* notes = itemTitled(open, "in Notes");
        GtkWidget* anywhere = itemTitled(open, "anywhere");
        checkedShown = notes && GTK_IS_CHECK_MENU_ITEM(notes) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(notes));
        plainUnchecked = anywhere && !(GTK_IS_CHECK_MENU_ITEM(anywhere) &&
                                       gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(anywhere)));
        moveTo(screenCentre(notes));
        pumpFor(200ms);
        keepScreenshot("menu");
        click(screenCentre(anywhere));
    });
    menus->popUp(menu, std::nullopt, {0, 30}, {.windowNumber = 1, .nodeId = "target"});

    EXPECT_TRUE(checkedShown) << "the row draws a checkmark: the item shows checked";
    EXPECT_TRUE(plainUnchecked);
    EXPECT_EQ(chooser.chosen, std::vector{1});
    ASSERT_GE(hovers.size(), 2u);
    EXPECT_TRUE(hovers.front()) << "the highlighted row hears that the pointer is over it";
    EXPECT_NE(std::find(hovers.begin(), hovers.end(), false), hovers.end()) << "and that it left";
}

TEST_F(MenusDesktopTest, aContextMenuOpensAtTheClickAndItsSubmenuItemIsChosenOrTheMenuDismissed) {
    Chooser chooser;
    MenuItem addAction{.id = "add", .title = "Add Action", .submenu = {chooser.item("Type Text", 1), chooser.item("Wait", 2)}};
    const Menu menu{.title = "Options", .items = {chooser.item("Delete", 3), addAction}};
    const auto target = screenFrame(window->widgetForNode("target"));
    const platform::LocalEvent rightClick{.location = {double(target.x + 20), double(target.y + 10)}};

    whenMenuShows([&](GtkMenu* open) {
        GtkWidget* parent = itemTitled(open, "Add Action");
        moveTo(screenCentre(parent));
        GtkMenu* submenu = GTK_MENU(gtk_menu_item_get_submenu(GTK_MENU_ITEM(parent)));
        if (!pumpUntil([&] { return shown(GTK_WIDGET(submenu)); }, 5s)) {
            pressKey(XK_Escape);
            return;
        }
        pumpFor(300ms);
        keepScreenshot("menu");
        click(screenCentre(itemTitled(submenu, "Wait")));
    });
    menus->popUpContextMenu(menu, rightClick, {.windowNumber = 1});
    EXPECT_EQ(chooser.chosen, std::vector{2});

    whenMenuShows([&](GtkMenu*) { pressKey(XK_Escape); });
    menus->popUpContextMenu(menu, rightClick, {.windowNumber = 1});
    EXPECT_EQ(chooser.chosen, std::vector{2}) << "dismissed: nothing more runs";
    EXPECT_EQ(loop.changes, (std::vector<bool>{true, false, true, false}));
}

TEST_F(MenusDesktopTest, mainMenuKeyEquivalentsWorkInEveryWindowIncludingOnesOpenedLater) {
    std::vector<std::string> chosen;
    const auto handler = [&](const MenuItem& sender) { chosen.push_back(sender.title); };
    menus->setMainMenu({.items = {{.title = "Edit",
                                   .submenu = {{.title = "Undo", .key = "z", .modifierMask = platform::controlModifierFlag,
                                                .onSelect = handler},
                                               {.title = "Disabled", .key = "y", .modifierMask = platform::controlModifierFlag,
                                                .enabled = false, .onSelect = handler}},
                                   .submenuAutoenablesItems = false}}});
    const auto focus = [&](GtkWindow* w) {
        gtk_window_present(w);
        return pumpUntil([&] { return gtk_window_is_active(w); });
    };

    ASSERT_TRUE(focus(window->gtkWindow()));
    pressKey(XK_y, XK_Control_L);
    pressKey(XK_z, XK_Control_L);
    ASSERT_TRUE(pumpUntil([&] { return !chosen.empty(); }));
    pumpFor(100ms);
    EXPECT_EQ(chosen, std::vector<std::string>{"Undo"});

    GtkWidget* later = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(later), 200, 120);
    gtk_widget_show_all(later);
    ASSERT_TRUE(focus(GTK_WINDOW(later)));
    pressKey(XK_z, XK_Control_L);
    EXPECT_TRUE(pumpUntil([&] { return chosen.size() == 2; })) << "a window opened after the main menu was set";
    keepScreenshot("window");
    gtk_widget_destroy(later);
}

// A client of the exported status menu, as a tray host is, on a bus connection of its own.
class DbusMenuClient {
public:
    explicit DbusMenuClient(std::string path) : path_(std::move(path)) {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        connection_ = g_dbus_connection_new_for_address_sync(
            address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        GDBusConnection* own = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        destination_ = g_dbus_connection_get_unique_name(own);
        g_object_unref(own);
    }
    ~DbusMenuClient() {
        if (connection_) g_object_unref(connection_);
    }
    DbusMenuClient(const DbusMenuClient&) = delete;
    DbusMenuClient& operator=(const DbusMenuClient&) = delete;

    // Calls a method of the menu while the main loop runs (the menu answers from it); null on an error.
    GVariant* call(const char* method, GVariant* parameters) {
        struct Reply {
            GVariant* value = nullptr;
            bool done = false;
        } reply;
        g_dbus_connection_call(
            connection_, destination_.c_str(), path_.c_str(), "com.canonical.dbusmenu", method, parameters, nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                auto* r = static_cast<Reply*>(data);
                r->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                r->done = true;
            },
            &reply);
        pumpUntil([&] { return reply.done; });
        return reply.value;
    }

    struct Entry {
        int id = 0;
        std::map<std::string, GVariant*> properties;
    };
    // The top level's items by label (separators under "-" followed by their id).
    std::map<std::string, Entry> layout() {
        for (auto& [label, entry] : entries_)
            for (auto& [name, value] : entry.properties) g_variant_unref(value);
        entries_.clear();
        GVariant* reply = call("GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        if (!reply) return {};
        guint revision = 0;
        GVariant* root = nullptr;
        g_variant_get(reply, "(u@(ia{sv}av))", &revision, &root);
        GVariant* children = g_variant_get_child_value(root, 2);
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
            GVariant* boxed = g_variant_get_child_value(children, i);
            GVariant* child = g_variant_get_variant(boxed);
            Entry entry;
            GVariant* properties = nullptr;
            g_variant_get(child, "(i@a{sv}@av)", &entry.id, &properties, nullptr);
            GVariantIter iter;
            g_variant_iter_init(&iter, properties);
            const char* key = nullptr;
            GVariant* value = nullptr;
            while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) entry.properties[key] = value;
            std::string label = "-" + std::to_string(entry.id);
            if (auto found = entry.properties.find("label"); found != entry.properties.end())
                label = g_variant_get_string(found->second, nullptr);
            entries_[label] = entry;
            g_variant_unref(properties);
            g_variant_unref(child);
            g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(reply);
        return entries_;
    }
    bool event(int id, const char* name) {
        GVariant* reply = call("Event", g_variant_new("(isvu)", id, name, g_variant_new_int32(0), 0u));
        if (reply) g_variant_unref(reply);
        return reply != nullptr;
    }

private:
    std::string path_;
    std::string destination_;
    GDBusConnection* connection_ = nullptr;
    std::map<std::string, Entry> entries_;
};

std::string printed(GVariant* value) {
    if (!value) return "<absent>";
    gchar* text = g_variant_print(value, FALSE);
    std::string result = text;
    g_free(text);
    return result;
}

TEST_F(MenusDesktopTest, theStatusMenuIsExportedOverDbusWithItsShortcutsAndChosenFromThereWithNoTrayHost) {
    auto status = menus->createStatusItem();
    status->setImage("menu-bar-icon");
    std::vector<std::string> chosen;
    const auto handler = [&](const MenuItem& sender) { chosen.push_back(sender.title); };
    status->setMenu({.autoenablesItems = false,
                     .items = {{.id = "open", .title = "Open Quillory", .onSelect = handler},
                               {.id = "undo", .title = "Undo", .key = "z", .modifierMask = platform::commandModifierFlag,
                                .enabled = false, .onSelect = handler},
                               {.id = "runLast", .title = "Run Last Recorded Macro", .key = "\n",
                                .modifierMask = platform::controlModifierFlag | platform::shiftModifierFlag,
                                .enabled = false, .onSelect = handler},
                               {.id = "news", .title = "Sign Up for Newsletter", .hidden = true, .onSelect = handler},
                               {.id = "login", .title = "Launch at Login", .state = platform::CheckState::on, .onSelect = handler},
                               {.separator = true},
                               {.id = "quit", .title = "Quit Quillory", .key = "q",
                                .modifierMask = platform::commandModifierFlag, .onSelect = handler}}});
    int opened = 0;
    auto willOpen = status->onMenuWillOpen([&] {
        ++opened;
        // The program refreshes the Undo item as the menu opens.
        status->updateItem("undo", [](MenuItem& undo) {
            undo.title = "Undo Typing";
            undo.enabled = true;
        });
    });

    const std::string path = statusMenuObjectPath(*status);
    ASSERT_FALSE(path.empty());
    DbusMenuClient tray(path);
    std::map<std::string, DbusMenuClient::Entry> items;
    ASSERT_TRUE(pumpUntil([&] { return (items = tray.layout()).contains("Quit Quillory"); }))
        << "the menu was not exported at " << path;
    EXPECT_EQ(printed(items["Quit Quillory"].properties["shortcut"]), "[['Super', 'q']]");
    EXPECT_EQ(printed(items["Run Last Recorded Macro"].properties["shortcut"]), "[['Control', 'Shift', 'Return']]");
    EXPECT_EQ(printed(items["Run Last Recorded Macro"].properties["enabled"]), "false");
    EXPECT_EQ(printed(items["Sign Up for Newsletter"].properties["visible"]), "false");
    EXPECT_EQ(printed(items["Launch at Login"].properties["toggle-type"]), "'checkmark'");
    EXPECT_EQ(printed(items["Launch at Login"].properties["toggle-state"]), "1");
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](auto& entry) { return printed(entry.second.properties["type"]) == "'separator'"; }),
              1);
    EXPECT_EQ(items.count("Undo Typing"), 0u);

    GVariant* needsUpdate = tray.call("AboutToShow", g_variant_new("(i)", 0));
    ASSERT_NE(needsUpdate, nullptr);
    g_variant_unref(needsUpdate);
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(pumpUntil([&] { return (items = tray.layout()).contains("Undo Typing"); })) << "the new title did not reach the tray";
    EXPECT_EQ(printed(items["Undo Typing"].properties["enabled"]), "<absent>") << "enabled, the default";
    EXPECT_EQ(printed(items["Undo Typing"].properties["shortcut"]), "[['Super', 'z']]");

    // Changed while the menu is open: the key equivalent follows the user's hotkey.
    ASSERT_TRUE(tray.event(0, "opened"));
    EXPECT_TRUE(status->updateItem("runLast", [](MenuItem& runLast) {
        runLast.key = "r";
        runLast.modifierMask = platform::commandModifierFlag;
        runLast.enabled = true;
    }));
    EXPECT_TRUE(status->updateItem("login", [](MenuItem& login) { login.state = platform::CheckState::off; }));
    ASSERT_TRUE(pumpUntil([&] {
        items = tray.layout();
        return printed(items["Run Last Recorded Macro"].properties["shortcut"]) == "[['Super', 'r']]";
    }));
    EXPECT_EQ(printed(items["Run Last Recorded Macro"].properties["enabled"]), "<absent>");
    EXPECT_EQ(printed(items["Launch at Login"].properties["toggle-type"]), "<absent>");

    ASSERT_TRUE(tray.event(items["Quit Quillory"].id, "clicked"));
    ASSERT_TRUE(pumpUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, std::vector<std::string>{"Quit Quillory"});
    ASSERT_TRUE(tray.event(0, "closed"));
    EXPECT_EQ(loop.changes, (std::vector<bool>{true, false}));

    // A new menu is exported in the old one's place, and its opening still reaches the observers.
    auto replaced = status->menu();
    replaced.items.insert(replaced.items.begin(), MenuItem{.id = "about", .title = "About Quillory", .onSelect = handler});
    status->setMenu(replaced);
    ASSERT_TRUE(pumpUntil([&] { return (items = tray.layout()).contains("About Quillory"); }));
    needsUpdate = tray.call("AboutToShow", g_variant_new("(i)", 0));
    ASSERT_NE(needsUpdate, nullptr);
    g_variant_unref(needsUpdate);
    EXPECT_EQ(opened, 2);

    // The tray shows nothing of its own here: the same menu popped up shows what a user sees of it.
    whenMenuShows([&](GtkMenu*) {
        keepScreenshot("menu");
        pressKey(XK_Escape);
    });
    menus->popUp(status->menu(), std::nullopt, {0, 0}, {.windowNumber = 1, .nodeId = "target"});
}

} // namespace
} // namespace quillory::gtk
