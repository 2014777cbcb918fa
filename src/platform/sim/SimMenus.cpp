#include "platform/sim/SimMenus.h"

#include <cstdio>

namespace quillory::sim {

namespace {

using platform::MenuItem;

struct Resolved {
    const MenuItem* item = nullptr;
    bool choosable = false; // enabled, with every item on the way to it enabled, and opening no submenu
};

// The visible item at the end of a title path; titles may hold '/' themselves.
Resolved resolvePath(const std::vector<MenuItem>& items, bool autoenables, std::string_view path) {
    for (const auto& item : items) {
        if (item.hidden || item.separator) continue;
        const bool enabled = platform::isItemEnabled(item, autoenables);
        if (item.title == path) return {&item, enabled && item.submenu.empty()};
        if (!item.submenu.empty() && path.size() > item.title.size() && path.starts_with(item.title) &&
            path[item.title.size()] == '/') {
            auto inner = resolvePath(item.submenu, item.submenuAutoenablesItems, path.substr(item.title.size() + 1));
            if (inner.item) return {inner.item, inner.choosable && enabled};
        }
    }
    return {};
}

Resolved resolveInMenu(const platform::Menu& menu, std::string_view path) {
    auto found = resolvePath(menu.items, menu.autoenablesItems, path);
    if (!found.item && !menu.title.empty() && path.size() > menu.title.size() && path.starts_with(menu.title) &&
        path[menu.title.size()] == '/')
        found = resolvePath(menu.items, menu.autoenablesItems, path.substr(menu.title.size() + 1));
    return found;
}

// The item of that id a user can reach and choose; null when it is hidden, disabled or behind one that is.
const MenuItem* choosableById(const std::vector<MenuItem>& items, bool autoenables, std::string_view id) {
    for (const auto& item : items) {
        if (item.hidden || item.separator) continue;
        const bool enabled = platform::isItemEnabled(item, autoenables);
        if (item.id == id) return enabled && item.submenu.empty() ? &item : nullptr;
        if (enabled && !item.submenu.empty())
            if (auto* inner = choosableById(item.submenu, item.submenuAutoenablesItems, id)) return inner;
    }
    return nullptr;
}

// The handler gets a copy: it may replace the very menu the item came from.
void select(const MenuItem& chosen) {
    auto item = chosen;
    if (item.onSelect) item.onSelect(item);
}

} // namespace

void SimMenus::popUp(const platform::Menu& menu, std::optional<std::string> positioningItemId, Point location,
                     platform::ViewRef view) {
    ShownMenu shown{.menu = menu, .positioningItemId = std::move(positioningItemId), .location = location,
                    .view = std::move(view)};
    play(std::move(shown));
}

void SimMenus::popUpContextMenu(const platform::Menu& menu, const platform::LocalEvent& event, platform::ViewRef view) {
    ShownMenu shown{.menu = menu, .location = event.location, .view = std::move(view), .context = true};
    play(std::move(shown));
}

void SimMenus::play(ShownMenu shown) {
    track(true);
    std::optional<std::string> choice;
    if (!queued_.empty()) {
        choice = std::move(queued_.front());
        queued_.pop_front();
    }
    // Resolved in the test's copy: the handler's sender must be the item as shown.
    const MenuItem* chosen = nullptr;
    if (choice) {
        auto found = resolveInMenu(shown.menu, *choice);
        if (found.choosable) {
            chosen = found.item;
            shown.chosen = choice;
        } else {
            std::fprintf(stderr, "menu \"%s\": no item \"%s\" to choose%s\n", shown.menu.title.c_str(), choice->c_str(),
                         found.item ? " (it is disabled or opens a submenu)" : "");
            shown.refused = choice;
        }
    }
    track(false);
    shown_.push_back(std::move(shown));
    if (chosen) select(*chosen);
}

void SimMenus::track(bool on) {
    tracking_ += on ? 1 : -1;
    loop_.setTracking(tracking_ > 0);
}

bool SimMenus::chooseMainMenuItem(std::string_view titlePath) {
    if (!mainMenu_) return false;
    auto found = resolveInMenu(*mainMenu_, titlePath);
    if (!found.choosable) return false;
    select(*found.item);
    return true;
}

std::shared_ptr<platform::StatusItem> SimMenus::createStatusItem() {
    auto item = std::make_shared<SimStatusItem>();
    statusItems_.push_back(item);
    return item;
}

std::shared_ptr<SimStatusItem> SimMenus::statusItem() const {
    for (auto it = statusItems_.rbegin(); it != statusItems_.rend(); ++it)
        if (auto item = it->lock()) return item;
    return nullptr;
}

void SimMenus::openStatus(SimStatusItem& item) {
    statusOpen_ = true;
    track(true);
    item.willOpen();
}

void SimMenus::closeStatus() {
    if (!statusOpen_) return;
    statusOpen_ = false;
    track(false);
}

void SimMenus::openStatusMenu() {
    loop_.post([this] {
        auto item = statusItem();
        if (item && !statusOpen_) openStatus(*item);
    });
}

bool SimMenus::chooseStatusMenuItem(std::string_view id) {
    auto current = statusItem();
    if (!current || !choosableById(current->menu().items, current->menu().autoenablesItems, id)) return false;
    loop_.post([this, id = std::string(id)] {
        auto item = statusItem();
        if (!item) return;
        if (!statusOpen_) openStatus(*item);
        // The will-open observers may have changed the menu.
        const auto* chosen = choosableById(item->menu().items, item->menu().autoenablesItems, id);
        std::optional<MenuItem> copy;
        if (chosen) copy = *chosen;
        closeStatus();
        if (copy) select(*copy);
    });
    return true;
}

void SimMenus::closeStatusMenu() {
    loop_.post([this] { closeStatus(); });
}

} // namespace quillory::sim
