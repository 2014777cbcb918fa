#pragma once

#include "core/Queue.h"
#include "platform/Menus.h"
#include "platform/sim/SimStatusItem.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::sim {

// One menu the program popped up, with what the user did with it.
struct ShownMenu {
    platform::Menu menu;
    std::optional<std::string> positioningItemId;
    Point location;            // in the view, or top-left global for a context menu
    platform::ViewRef view;
    bool context = false;      // shown by popUpContextMenu
    std::optional<std::string> chosen; // the chosen item's title path; none when dismissed
    // The queued choice that could not be made: no visible item by that path, or a disabled one.
    std::optional<std::string> refused;
};

// Menus of the simulated desktop. A pop-up plays the choice the test queued, oldest first, by title path
// ("Add Action/Wait": an item's title, then the titles of its submenus' items; the menu's own title may lead);
// with nothing queued the user dismisses it. The status menu opens, is chosen from and closes as user input:
// each is one main-queue task, and the loop tracks the menu while it is open.
class SimMenus final : public platform::Menus {
public:
    explicit SimMenus(RunLoop& mainLoop) : loop_(mainLoop) {}

    void popUp(const platform::Menu& menu, std::optional<std::string> positioningItemId, Point location,
               platform::ViewRef view) override;
    void popUpContextMenu(const platform::Menu& menu, const platform::LocalEvent& event, platform::ViewRef view) override;
    void setMainMenu(platform::Menu menu) override { mainMenu_ = std::move(menu); }
    std::shared_ptr<platform::StatusItem> createStatusItem() override;

    // What the user does with the next menu popped up.
    void willChoose(std::string titlePath) { queued_.push_back(std::move(titlePath)); }
    void willDismiss() { queued_.push_back(std::nullopt); }
    // Every menu popped up, oldest first.
    const std::vector<ShownMenu>& shown() const { return shown_; }
    const std::optional<platform::Menu>& mainMenu() const { return mainMenu_; }
    // Chooses an item of the main menu by title path, as its key equivalent or a click would; false when there is
    // no enabled visible item by that path.
    bool chooseMainMenuItem(std::string_view titlePath);

    // The newest status item the program still holds; null when none.
    std::shared_ptr<SimStatusItem> statusItem() const;
    // The user clicks the status item: its menu opens, its will-open observers run and the loop tracks it.
    void openStatusMenu();
    // The user chooses the status menu's item of that id (opening the menu first when it is closed); the menu
    // closes and the item's handler runs. False when the menu has no enabled visible item of that id now.
    bool chooseStatusMenuItem(std::string_view id);
    // The user closes the status menu without a choice.
    void closeStatusMenu();
    bool isStatusMenuOpen() const { return statusOpen_; }

private:
    void play(ShownMenu shown);
    void track(bool on);
    void openStatus(SimStatusItem& item);
    void closeStatus();

    RunLoop& loop_;
    std::deque<std::optional<std::string>> queued_;
    std::vector<ShownMenu> shown_;
    std::optional<platform::Menu> mainMenu_;
    std::vector<std::weak_ptr<SimStatusItem>> statusItems_;
    bool statusOpen_ = false;
    int tracking_ = 0;
};

} // namespace quillory::sim
