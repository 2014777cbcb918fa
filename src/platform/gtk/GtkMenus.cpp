#include "platform/gtk/GtkMenus.h"

#include "platform/ViewTree.h"
#include "platform/gtk/WidgetText.h"

#include "platform/KeyNames.h"
#include "platform/KeyboardLayout.h"
#include "platform/x11/KeyCodes.h"

#include <libayatana-appindicator/app-indicator.h>
#include <libdbusmenu-glib/menuitem.h>
#include <glib-unix.h>
#include <libdbusmenu-glib/server.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

namespace quillory::gtk {

namespace {

using platform::Menu;
using platform::MenuItem;

// The program's key names that are no single character, as GDK names their keys.
constexpr std::pair<std::string_view, std::string_view> namedKeys[] = {
    {"return", "Return"},        {"tab", "Tab"},           {"space", "space"},       {"delete", "BackSpace"},
    {"escape", "Escape"},        {"forwardDelete", "Delete"}, {"home", "Home"},      {"end", "End"},
    {"pageUp", "Page_Up"},       {"pageDown", "Page_Down"}, {"leftArrow", "Left"},   {"rightArrow", "Right"},
    {"upArrow", "Up"},           {"downArrow", "Down"},    {"help", "Help"},         {"keypadEnter", "KP_Enter"},
};

std::optional<guint> keyvalFor(std::string_view key, bool& impliesShift) {
    impliesShift = false;
    if (key.empty()) return std::nullopt;
    const gunichar first = g_utf8_get_char_validated(key.data(), static_cast<gssize>(key.size()));
    if (first != static_cast<gunichar>(-1) && first != static_cast<gunichar>(-2) &&
        static_cast<std::size_t>(g_utf8_next_char(key.data()) - key.data()) == key.size()) {
        switch (first) {
        case '\n':
        case '\r': return GDK_KEY_Return;
        case '\t': return GDK_KEY_Tab;
        case 0x08:
        case 0x7F: return GDK_KEY_BackSpace;
        case 0x1B: return GDK_KEY_Escape;
        case 0xF728: return GDK_KEY_Delete; // the system's forward-delete function key
        case platform::upArrowFunctionKey: return GDK_KEY_Up;
        case platform::downArrowFunctionKey: return GDK_KEY_Down;
        case platform::leftArrowFunctionKey: return GDK_KEY_Left;
        case platform::rightArrowFunctionKey: return GDK_KEY_Right;
        default: break;
        }
        // F1 to F35 as the system's function-key characters.
        if (first >= platform::f1FunctionKey && first < platform::f1FunctionKey + 35)
            return static_cast<guint>(GDK_KEY_F1 + (first - platform::f1FunctionKey));
        if (g_unichar_isupper(first)) {
            impliesShift = true;
            return gdk_unicode_to_keyval(g_unichar_tolower(first));
        }
        return gdk_unicode_to_keyval(first);
    }
    for (auto [name, gdkName] : namedKeys)
        if (key == name) return gdk_keyval_from_name(std::string(gdkName).c_str());
    // A function key: "f5" or "F5".
    if ((key[0] == 'f' || key[0] == 'F') && key.size() <= 3 &&
        std::all_of(key.begin() + 1, key.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
        key.size() > 1)
        return gdk_keyval_from_name(("F" + std::string(key.substr(1))).c_str());
    // A character key by its name ("comma", "leftBracket", "keypad5").
    if (auto character = platform::typedCharacterForKeyName(key)) return keyvalFor(*character, impliesShift);
    for (const auto& fixed : platform::fixedKeys())
        if (key == fixed.name && fixed.plain[0] != '\0') return keyvalFor(fixed.plain, impliesShift);
    return std::nullopt;
}

} // namespace

std::optional<Accelerator> acceleratorFor(const platform::KeyEquivalent& key, std::uint64_t modifierMask) {
    bool shift = false;
    auto keyval = keyvalFor(key, shift);
    if (!keyval || *keyval == GDK_KEY_VoidSymbol || *keyval == 0) return std::nullopt;
    unsigned modifiers = 0;
    if (shift || (modifierMask & platform::shiftModifierFlag)) modifiers |= GDK_SHIFT_MASK;
    if (modifierMask & platform::controlModifierFlag) modifiers |= GDK_CONTROL_MASK;
    if (modifierMask & x11::optionModifierFlag) modifiers |= GDK_MOD1_MASK;
    if (modifierMask & platform::commandModifierFlag) modifiers |= GDK_SUPER_MASK;
    return Accelerator{*keyval, static_cast<GdkModifierType>(modifiers)};
}

namespace {

// A Menu as GtkMenu widgets, kept in step with changes to its items. Activating an item hands a copy of it to
// `deliver`; a check item's mark stays what the item says, as the program decides on a new state itself.
class BuiltMenu {
public:
    BuiltMenu(Menu menu, std::function<void(MenuItem)> deliver) : menu_(std::move(menu)), deliver_(std::move(deliver)) {
        group_ = gtk_accel_group_new();
        std::vector<std::size_t> path;
        root_ = makeShell(menu_.items, menu_.autoenablesItems, menu_.title, path);
        g_object_ref_sink(root_);
    }
    ~BuiltMenu() {
        gtk_widget_destroy(root_);
        g_object_unref(root_);
        g_object_unref(group_);
    }
    BuiltMenu(const BuiltMenu&) = delete;
    BuiltMenu& operator=(const BuiltMenu&) = delete;

    GtkMenu* widget() const { return GTK_MENU(root_); }
    GtkAccelGroup* accelGroup() const { return group_; }
    const Menu& menu() const { return menu_; }

    GtkWidget* widgetOf(std::string_view id) const {
        auto path = pathOf(menu_.items, id);
        if (!path) return nullptr;
        auto found = widgets_.find(*path);
        return found == widgets_.end() ? nullptr : found->second;
    }

    bool update(std::string_view id, const std::function<void(MenuItem&)>& change) {
        auto path = pathOf(menu_.items, id);
        if (!path) return false;
        bool autoenables = false;
        MenuItem* item = at(*path, &autoenables);
        const MenuItem before = *item;
        change(*item);
        GtkWidget* widget = widgets_.at(*path);
        if (sameKind(before, *item)) {
            apply(widget, *item, autoenables, &before);
            return true;
        }
        // A separator, a check item and an item with a submenu are widgets of their own kinds.
        GtkWidget* shell = gtk_widget_get_parent(widget);
        GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
        const int index = g_list_index(children, widget);
        g_list_free(children);
        forget(*path);
        gtk_widget_destroy(widget);
        auto innerPath = *path;
        GtkWidget* replacement = makeItem(*item, autoenables, innerPath);
        gtk_menu_shell_insert(GTK_MENU_SHELL(shell), replacement, index);
        return true;
    }

private:
    struct Slot {
        BuiltMenu* owner;
        std::vector<std::size_t> path;
    };

    static bool isCheck(const MenuItem& item) { return item.state != platform::CheckState::off; }
    static bool sameKind(const MenuItem& a, const MenuItem& b) {
        if (a.separator != b.separator || isCheck(a) != isCheck(b) || a.submenu.size() != b.submenu.size() ||
            a.submenuAutoenablesItems != b.submenuAutoenablesItems || a.submenuTitle != b.submenuTitle)
            return false;
        for (std::size_t i = 0; i < a.submenu.size(); ++i) {
            const auto &x = a.submenu[i], &y = b.submenu[i];
            if (x.id != y.id || x.title != y.title || x.key != y.key || x.modifierMask != y.modifierMask ||
                x.enabled != y.enabled || x.hidden != y.hidden || x.state != y.state || !sameKind(x, y))
                return false;
        }
        return true;
    }

    static std::optional<std::vector<std::size_t>> pathOf(const std::vector<MenuItem>& items, std::string_view id) {
        if (id.empty()) return std::nullopt;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].id == id) return std::vector<std::size_t>{i};
            if (auto inner = pathOf(items[i].submenu, id)) {
                inner->insert(inner->begin(), i);
                return inner;
            }
        }
        return std::nullopt;
    }

    MenuItem* at(const std::vector<std::size_t>& path, bool* autoenables) {
        auto* items = &menu_.items;
        bool enables = menu_.autoenablesItems;
        MenuItem* item = nullptr;
        for (auto index : path) {
            if (index >= items->size()) return nullptr;
            if (item) enables = item->submenuAutoenablesItems;
            item = &(*items)[index];
            items = &item->submenu;
        }
        if (autoenables) *autoenables = enables;
        return item;
    }

    void forget(const std::vector<std::size_t>& path) {
        std::erase_if(widgets_, [&](const auto& entry) {
            return entry.first.size() >= path.size() && std::equal(path.begin(), path.end(), entry.first.begin());
        });
    }

    GtkWidget* makeShell(const std::vector<MenuItem>& items, bool autoenables, const std::string& title,
                         std::vector<std::size_t>& path) {
        GtkWidget* shell = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(shell), group_);
        if (!title.empty()) atk_object_set_name(gtk_widget_get_accessible(shell), title.c_str());
        for (std::size_t i = 0; i < items.size(); ++i) {
            path.push_back(i);
            gtk_menu_shell_append(GTK_MENU_SHELL(shell), makeItem(items[i], autoenables, path));
            path.pop_back();
        }
        return shell;
    }

    GtkWidget* makeItem(const MenuItem& given, bool autoenables, std::vector<std::size_t>& path) {
        // A row that draws itself gives the text and check the menu shows.
        const MenuItem item = platform::withRowShown(given);
        GtkWidget* widget = nullptr;
        if (item.separator) {
            widget = gtk_separator_menu_item_new();
        } else {
            widget = isCheck(item) ? gtk_check_menu_item_new_with_label(item.title.c_str())
                                   : gtk_menu_item_new_with_label(widgetText(item.title).c_str());
            if (!item.submenu.empty())
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget),
                                          makeShell(item.submenu, item.submenuAutoenablesItems, item.submenuTitle, path));
            auto& slot = slots_.emplace_back(std::make_unique<Slot>(Slot{this, path}));
            g_signal_connect(widget, "activate", G_CALLBACK(&BuiltMenu::activated), slot.get());
            if (item.row) {
                g_signal_connect(widget, "select", G_CALLBACK(&BuiltMenu::highlighted), slot.get());
                g_signal_connect(widget, "deselect", G_CALLBACK(&BuiltMenu::unhighlighted), slot.get());
            }
        }
        widgets_[path] = widget;
        apply(widget, item, autoenables, nullptr);
        return widget;
    }

    void apply(GtkWidget* widget, const MenuItem& item, bool autoenables, const MenuItem* before) {
        applying_ = true;
        if (!item.separator) {
            if (!before || before->title != item.title) gtk_menu_item_set_label(GTK_MENU_ITEM(widget), widgetText(item.title).c_str());
            gtk_widget_set_sensitive(widget, platform::isItemEnabled(item, autoenables));
            if (GTK_IS_CHECK_MENU_ITEM(widget)) {
                gtk_check_menu_item_set_inconsistent(GTK_CHECK_MENU_ITEM(widget), item.state == platform::CheckState::mixed);
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.state != platform::CheckState::off);
            }
            if (!before || before->key != item.key || before->modifierMask != item.modifierMask) {
                if (before)
                    if (auto old = acceleratorFor(before->key, before->modifierMask))
                        gtk_widget_remove_accelerator(widget, group_, old->keyval, old->modifiers);
                if (auto accelerator = acceleratorFor(item.key, item.modifierMask))
                    gtk_widget_add_accelerator(widget, "activate", group_, accelerator->keyval, accelerator->modifiers,
                                               GTK_ACCEL_VISIBLE);
            }
        }
        gtk_widget_set_no_show_all(widget, item.hidden);
        gtk_widget_set_visible(widget, !item.hidden);
        applying_ = false;
    }

    // The highlighted item (by pointer or keys) is the one the pointer is over, as its row sees it.
    static void highlighted(GtkMenuItem*, gpointer data) { tellRowHovered(*static_cast<Slot*>(data), true); }
    static void unhighlighted(GtkMenuItem*, gpointer data) { tellRowHovered(*static_cast<Slot*>(data), false); }
    static void tellRowHovered(Slot& slot, bool inside) {
        const MenuItem* item = slot.owner->at(slot.path, nullptr);
        if (!item || !item->row) return;
        const platform::ViewNode shown = item->row();
        if (shown.on.hover) shown.on.hover(inside);
    }

    static void activated(GtkMenuItem* widget, gpointer data) {
        auto* slot = static_cast<Slot*>(data);
        auto& self = *slot->owner;
        if (self.applying_) return;
        bool autoenables = false;
        const MenuItem* item = self.at(slot->path, &autoenables);
        if (!item || !item->submenu.empty()) return;
        if (GTK_IS_CHECK_MENU_ITEM(widget)) {
            // GTK flipped the mark; the item's state says what it shows.
            self.applying_ = true;
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget),
                                           platform::withRowShown(*item).state != platform::CheckState::off);
            self.applying_ = false;
        }
        if (platform::isItemEnabled(*item, autoenables)) self.deliver_(*item);
    }

    Menu menu_;
    std::function<void(MenuItem)> deliver_;
    GtkAccelGroup* group_ = nullptr;
    GtkWidget* root_ = nullptr;
    std::map<std::vector<std::size_t>, GtkWidget*> widgets_;
    std::vector<std::unique_ptr<Slot>> slots_;
    bool applying_ = false;
};

// A handler gets a copy of its item: it may replace the very menu the item came from.
void select(const MenuItem& item) {
    if (item.onSelect) item.onSelect(item);
}

// The menu opens on a press of the pointer, as from a click, even when no event of the user's is being handled
// (a request of the editor page); GTK grabs the pointer for the menu with it.
GdkEvent* triggerEvent(GdkWindow* window) {
    if (GdkEvent* current = gtk_get_current_event()) return current;
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.send_event = TRUE;
    event->button.time = gtk_get_current_event_time();
    event->button.button = 1;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    return event;
}

} // namespace

class GtkStatusItem;

struct GtkMenus::Impl {
    RunLoop& loop;
    WindowLookup windows;
    platform::Path resourcesDir;
    std::string applicationId;
    GtkMenu* openPopUp = nullptr;
    std::unique_ptr<BuiltMenu> mainMenu;
    gulong realizeHook = 0;

    // Where the view is: the widget, the GDK window of its top-level and the view's origin in that window.
    struct Place {
        GtkWidget* widget = nullptr;
        GdkWindow* window = nullptr;
        int x = 0, y = 0;
    };
    Place place(const platform::ViewRef& view) const {
        NativeWindow* native = windows ? windows(view.windowNumber) : nullptr;
        if (!native) return {};
        GtkWidget* widget = native->widgetForNode(view.nodeId.value_or(""));
        if (!widget || !gtk_widget_get_realized(widget)) widget = GTK_WIDGET(native->gtkWindow());
        if (!widget || !gtk_widget_get_realized(widget)) return {};
        GtkWidget* top = gtk_widget_get_toplevel(widget);
        Place p{widget, gtk_widget_get_window(top)};
        if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &p.x, &p.y)) p.x = p.y = 0;
        return p;
    }

    void track(bool on) { loop.setTracking(on); }

    // Shows the menu at the rectangle of the window and waits in a nested loop until it closes.
    void popUpAt(const Menu& menu, GdkWindow* window, GdkRectangle rect, GtkWidget* attachTo,
                 const std::optional<std::string>& positioningItemId) {
        std::optional<MenuItem> chosen;
        BuiltMenu built(menu, [&](MenuItem item) { chosen = std::move(item); });
        GtkMenu* widget = built.widget();
        if (attachTo) gtk_menu_attach_to_widget(widget, attachTo, nullptr);
        struct Wait {
            GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
            bool closed = false;
            static void close(gpointer data) {
                auto* wait = static_cast<Wait*>(data);
                wait->closed = true;
                g_main_loop_quit(wait->loop);
            }
            static gboolean interrupted(gpointer data) {
                close(data);
                return G_SOURCE_CONTINUE;
            }
        } wait;
        // A request to end the program (the main loop's own watch sees it too) closes the menu first: the main
        // loop cannot end while this nested one runs.
        const guint onTerm = g_unix_signal_add(SIGTERM, &Wait::interrupted, &wait);
        const guint onInt = g_unix_signal_add(SIGINT, &Wait::interrupted, &wait);
        const gulong onDeactivate = g_signal_connect_swapped(widget, "deactivate", G_CALLBACK(&Wait::close), &wait);
        const gulong onHide = g_signal_connect_swapped(widget, "hide", G_CALLBACK(&Wait::close), &wait);
        GdkEvent* trigger = triggerEvent(window);
        gtk_menu_popup_at_rect(widget, window, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
        gdk_event_free(trigger);
        if (positioningItemId)
            if (GtkWidget* item = built.widgetOf(*positioningItemId))
                if (gtk_widget_get_visible(item) && gtk_widget_get_sensitive(item))
                    gtk_menu_shell_select_item(GTK_MENU_SHELL(widget), item);
        GtkMenu* outer = openPopUp;
        openPopUp = widget;
        track(true);
        if (!wait.closed && gtk_widget_get_mapped(GTK_WIDGET(widget))) g_main_loop_run(wait.loop);
        track(false);
        openPopUp = outer;
        g_source_remove(onTerm);
        g_source_remove(onInt);
        g_signal_handler_disconnect(widget, onDeactivate);
        g_signal_handler_disconnect(widget, onHide);
        gtk_menu_popdown(widget);
        if (attachTo) gtk_menu_detach(widget);
        g_main_loop_unref(wait.loop);
        if (chosen) select(*chosen);
    }

    static gboolean windowRealized(GSignalInvocationHint*, guint count, const GValue* params, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (count > 0 && self->mainMenu) {
            auto* widget = g_value_get_object(&params[0]);
            if (GTK_IS_WINDOW(widget)) self->attachMainMenu(GTK_WINDOW(widget));
        }
        return TRUE;
    }

    void attachMainMenu(GtkWindow* window) {
        if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL) return;
        if (g_object_get_data(G_OBJECT(window), ownKeysKey)) return;
        GtkAccelGroup* group = mainMenu->accelGroup();
        GSList* groups = gtk_accel_groups_from_object(G_OBJECT(window));
        if (!g_slist_find(groups, group)) gtk_window_add_accel_group(window, group);
    }

    void forEachToplevel(const std::function<void(GtkWindow*)>& fn) {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* l = toplevels; l; l = l->next) fn(GTK_WINDOW(l->data));
        g_list_free(toplevels);
    }
};

// The status item as an AppIndicator. The indicator exports its GtkMenu over D-Bus (com.canonical.dbusmenu);
// a tray host shows it from there and never shows the GtkMenu itself, so the menu's opening is the about-to-show
// of the exported root item, and the host's "opened" and "closed" events bound the tracking.
class GtkStatusItem final : public platform::StatusItem {
public:
    GtkStatusItem(RunLoop& loop, platform::Path resourcesDir, const std::string& applicationId)
        : loop_(loop), resourcesDir_(std::move(resourcesDir)) {
        // No icon theme path: with no tray host the indicator's own fallback reads past the end of the theme's
        // search path when it has one. The image is set by its file's path instead.
        indicator_ = app_indicator_new(applicationId.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        app_indicator_set_title(indicator_, "Quillory");
        app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    }
    ~GtkStatusItem() override {
        disconnectRoot();
        if (server_) {
            g_signal_handler_disconnect(server_, serverHandler_);
            g_object_unref(server_);
        }
        app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(indicator_);
        if (tracking_) loop_.setTracking(false);
    }
    GtkStatusItem(const GtkStatusItem&) = delete;
    GtkStatusItem& operator=(const GtkStatusItem&) = delete;

    // An SVG of the resources by its name; a name the resources lack is looked up in the desktop's icon theme.
    void setImage(std::string name) override {
        const auto file = resourcesDir_ / (name + ".svg");
        std::error_code error;
        const std::string icon = std::filesystem::is_regular_file(file, error) ? file.string() : name;
        app_indicator_set_icon_full(indicator_, icon.c_str(), "Quillory");
    }

    void setMenu(Menu menu) override {
        auto built = std::make_unique<BuiltMenu>(std::move(menu), [this](MenuItem item) { chosen(std::move(item)); });
        gtk_widget_show(GTK_WIDGET(built->widget()));
        app_indicator_set_menu(indicator_, built->widget());
        // The indicator lets go of the old menu only now.
        built_ = std::move(built);
        connectServer();
    }
    const Menu& menu() const override { return built_ ? built_->menu() : empty_; }
    bool updateItem(std::string_view id, const std::function<void(MenuItem&)>& change) override {
        return built_ && built_->update(id, change);
    }
    std::optional<Rect> buttonFrame() const override { return std::nullopt; }
    Subscription onMenuWillOpen(std::function<void()> fn) override {
        const auto key = nextObserver_++;
        willOpen_->emplace(key, std::move(fn));
        return Subscription([observers = std::weak_ptr(willOpen_), key] {
            if (auto live = observers.lock()) live->erase(key);
        });
    }

    AppIndicator* indicator() const { return indicator_; }
    std::string menuObjectPath() const {
        if (!server_) return {};
        gchar* path = nullptr;
        g_object_get(server_, DBUSMENU_SERVER_PROP_DBUS_OBJECT, &path, nullptr);
        std::string result = path ? path : "";
        g_free(path);
        return result;
    }
    GtkMenu* gtkMenu() const { return built_ ? built_->widget() : nullptr; }

private:
    void chosen(MenuItem item) {
        setTracking(false);
        // On a turn of its own: the handler may replace the menu whose item is being activated.
        loop_.post([item = std::move(item)] { select(item); });
    }

    void setTracking(bool on) {
        if (tracking_ == on) return;
        tracking_ = on;
        loop_.setTracking(on);
    }

    void connectServer() {
        GObject* server = nullptr;
        g_object_get(indicator_, "dbus-menu-server", &server, nullptr);
        if (server != server_) {
            if (server_) {
                g_signal_handler_disconnect(server_, serverHandler_);
                g_object_unref(server_);
            }
            server_ = server;
            if (server_)
                serverHandler_ = g_signal_connect_swapped(server_, "notify::" DBUSMENU_SERVER_PROP_ROOT_NODE,
                                                          G_CALLBACK(+[](GtkStatusItem* self) { self->connectRoot(); }), this);
        } else if (server) {
            g_object_unref(server);
        }
        connectRoot();
    }

    void connectRoot() {
        disconnectRoot();
        if (!server_) return;
        GObject* root = nullptr;
        g_object_get(server_, DBUSMENU_SERVER_PROP_ROOT_NODE, &root, nullptr);
        root_ = root;
        if (!root_) return;
        aboutToShow_ = g_signal_connect_swapped(root_, DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW,
                                                G_CALLBACK(+[](GtkStatusItem* self) { self->willOpen(); }), this);
        event_ = g_signal_connect(root_, DBUSMENU_MENUITEM_SIGNAL_EVENT, G_CALLBACK(&GtkStatusItem::rootEvent), this);
    }

    void disconnectRoot() {
        if (!root_) return;
        g_signal_handler_disconnect(root_, aboutToShow_);
        g_signal_handler_disconnect(root_, event_);
        g_object_unref(root_);
        root_ = nullptr;
    }

    static gboolean rootEvent(DbusmenuMenuitem*, const gchar* name, GVariant*, guint, gpointer data) {
        auto* self = static_cast<GtkStatusItem*>(data);
        const std::string_view event = name ? name : "";
        if (event == DBUSMENU_MENUITEM_EVENT_OPENED) self->setTracking(true);
        if (event == DBUSMENU_MENUITEM_EVENT_CLOSED) self->setTracking(false);
        return FALSE;
    }

    void willOpen() {
        // An observer may unsubscribe itself or another.
        auto observers = *willOpen_;
        for (auto& [key, fn] : observers)
            if (willOpen_->contains(key)) fn();
    }

    RunLoop& loop_;
    platform::Path resourcesDir_;
    AppIndicator* indicator_ = nullptr;
    std::unique_ptr<BuiltMenu> built_;
    Menu empty_;
    GObject* server_ = nullptr;
    gulong serverHandler_ = 0;
    GObject* root_ = nullptr;
    gulong aboutToShow_ = 0, event_ = 0;
    bool tracking_ = false;
    std::shared_ptr<std::map<std::uint64_t, std::function<void()>>> willOpen_ =
        std::make_shared<std::map<std::uint64_t, std::function<void()>>>();
    std::uint64_t nextObserver_ = 1;
};

GtkMenus::GtkMenus(RunLoop& mainLoop, WindowLookup windows, platform::Path resourcesDir, std::string applicationId)
    : impl_(std::make_unique<Impl>(Impl{mainLoop, std::move(windows), std::move(resourcesDir), std::move(applicationId)})) {}

GtkMenus::~GtkMenus() {
    if (impl_->realizeHook) g_signal_remove_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), impl_->realizeHook);
    if (impl_->mainMenu) {
        GtkAccelGroup* group = impl_->mainMenu->accelGroup();
        impl_->forEachToplevel([group](GtkWindow* window) {
            if (g_slist_find(gtk_accel_groups_from_object(G_OBJECT(window)), group)) gtk_window_remove_accel_group(window, group);
        });
    }
}

void GtkMenus::popUp(const platform::Menu& menu, std::optional<std::string> positioningItemId, Point location,
                     platform::ViewRef view) {
    auto place = impl_->place(view);
    GdkRectangle rect{static_cast<int>(location.x), static_cast<int>(location.y), 1, 1};
    if (!place.window) {
        // No view of the program's: the location is on the screen.
        place.window = gdk_get_default_root_window();
    } else {
        rect.x += place.x;
        rect.y += place.y;
    }
    impl_->popUpAt(menu, place.window, rect, place.widget, positioningItemId);
}

void GtkMenus::popUpContextMenu(const platform::Menu& menu, const platform::LocalEvent& event, platform::ViewRef view) {
    auto place = impl_->place(view);
    GdkRectangle rect{static_cast<int>(event.location.x), static_cast<int>(event.location.y), 1, 1};
    if (!place.window) {
        place.window = gdk_get_default_root_window();
    } else {
        int originX = 0, originY = 0;
        gdk_window_get_origin(place.window, &originX, &originY);
        rect.x -= originX;
        rect.y -= originY;
    }
    impl_->popUpAt(menu, place.window, rect, place.widget, std::nullopt);
}

void GtkMenus::setMainMenu(platform::Menu menu) {
    auto built = std::make_unique<BuiltMenu>(std::move(menu), [this](MenuItem item) {
        impl_->loop.post([item = std::move(item)] { select(item); });
    });
    if (impl_->mainMenu) {
        GtkAccelGroup* old = impl_->mainMenu->accelGroup();
        impl_->forEachToplevel([old](GtkWindow* window) {
            if (g_slist_find(gtk_accel_groups_from_object(G_OBJECT(window)), old)) gtk_window_remove_accel_group(window, old);
        });
    }
    impl_->mainMenu = std::move(built);
    impl_->forEachToplevel([this](GtkWindow* window) { impl_->attachMainMenu(window); });
    if (!impl_->realizeHook)
        impl_->realizeHook = g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0,
                                                        &Impl::windowRealized, impl_.get(), nullptr);
}

std::shared_ptr<platform::StatusItem> GtkMenus::createStatusItem() {
    return std::make_shared<GtkStatusItem>(impl_->loop, impl_->resourcesDir, impl_->applicationId);
}

GtkMenu* GtkMenus::openPopUp() const { return impl_->openPopUp; }

std::string statusMenuObjectPath(const platform::StatusItem& item) {
    auto* status = dynamic_cast<const GtkStatusItem*>(&item);
    return status ? status->menuObjectPath() : std::string();
}

GtkMenu* statusMenuWidget(const platform::StatusItem& item) {
    auto* status = dynamic_cast<const GtkStatusItem*>(&item);
    return status ? status->gtkMenu() : nullptr;
}

} // namespace quillory::gtk
