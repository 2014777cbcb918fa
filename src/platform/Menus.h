#pragma once

#include "core/Subscription.h"
#include "platform/AppHost.h"
#include "platform/Types.h"
#include "platform/UiTypes.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::platform {

struct ViewNode;

struct MenuItem {
    std::string id, title;
    KeyEquivalent key;              // "" for none; an upper-case letter implies Shift
    std::uint64_t modifierMask = 0; // modifier flags (KeyboardLayout.h)
    bool enabled = true, hidden = false, separator = false;
    CheckState state = CheckState::off;
    int tag = 0;
    std::any representedObject;
    // Runs with the chosen item (the sender) once the menu has closed.
    std::function<void(const MenuItem&)> onSelect;
    // Items of the submenu this item opens; none for a plain item.
    std::vector<MenuItem> submenu;
    std::string submenuTitle;
    bool submenuAutoenablesItems = true;
    // The item's own row view, drawn anew each time it is shown or highlighted: its text, and before it the
    // "Checkmark" image when checked. Menus draw that text and check as their own and tell the row's hover
    // handler while the item is highlighted; `withRowShown` takes the title and state from it.
    std::function<ViewNode()> row;
};

struct Menu {
    std::string title;
    // As the system's menus do: an item is then enabled exactly when it does something (it has a handler or
    // opens a submenu), whatever its `enabled` says.
    bool autoenablesItems = true;
    std::vector<MenuItem> items;
};

// Whether the item can be chosen in a menu that does or does not enable its items itself.
bool isItemEnabled(const MenuItem& item, bool autoenables);
// The item with its title and check as its row view now draws them (the first text, a "Checkmark" image);
// unchanged when it has no row.
MenuItem withRowShown(MenuItem item);
// The item of that id at any depth of the menu (submenus included), depth first; null when none has it.
MenuItem* findItem(std::vector<MenuItem>& items, std::string_view id);
const MenuItem* findItem(const std::vector<MenuItem>& items, std::string_view id);

// The program's icon in the desktop's status area (the tray) and the menu it opens. Main queue only.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    // An image of the program's resources by name ("menu-bar-icon").
    virtual void setImage(std::string name) = 0;
    virtual void setMenu(Menu menu) = 0;
    // The menu as it now stands, with every change made through updateItem.
    virtual const Menu& menu() const = 0;
    // Changes the item of that id (title, key equivalent, state, enabled, hidden, …) in place; the change shows at
    // once, also while the menu is open. False when the menu has no such item.
    virtual bool updateItem(std::string_view id, const std::function<void(MenuItem&)>& change) = 0;
    // Where the item's button is, top-left global; none where the desktop tells no geometry.
    virtual std::optional<Rect> buttonFrame() const = 0;
    // Runs each time the menu is about to open, before the user sees it.
    virtual Subscription onMenuWillOpen(std::function<void()> fn) = 0;
};

// Menus of the program's own: pop-ups at a point of a view, context menus, the main menu and the status item.
// Main queue only.
class Menus {
public:
    virtual ~Menus() = default;
    // Shows the menu at `location` of the view (top-left in the view, y growing downwards) and returns once it has
    // closed, the chosen item's handler having run. While the menu is open the main loop tracks it: its
    // default-mode timers wait. `positioningItemId` names the item to put at the location (GTK cannot: it opens the
    // menu's corner there with that item selected); none puts the menu's top-left corner there.
    virtual void popUp(const Menu& menu, std::optional<std::string> positioningItemId, Point location, ViewRef view) = 0;
    // Shows the menu at the event's location, as for a right click, and returns once it has closed.
    virtual void popUpContextMenu(const Menu& menu, const LocalEvent& event, ViewRef view) = 0;
    // The program's menu of key equivalents, which work in every one of its windows.
    virtual void setMainMenu(Menu menu) = 0;
    virtual std::shared_ptr<StatusItem> createStatusItem() = 0;
};

} // namespace quillory::platform
