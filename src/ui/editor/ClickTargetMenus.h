#pragma once

#include "actions/BrowserClickAction.h"
#include "actions/SystemClickAction.h"
#include "core/Uuid.h"
#include "elements/ListElementIdentifier.h"
#include "elements/NeighboringBrowserElement.h"
#include "elements/NeighboringElement.h"
#include "model/ExtensionSupportedBrowser.h"
#include "platform/Menus.h"

#include <functional>
#include <memory>
#include <variant>

namespace quillory {

// What choosing another way to find a system click's target does.
struct SystemClickActionTask {
    struct UseNeighborRelativeStrategy {
        NeighboringElement neighbor;
    };
    struct UseToggleableWordElementStrategy {};
    struct UseElementStrategy {};
    struct UseCoordinateStrategy {};
    std::variant<UseNeighborRelativeStrategy, UseToggleableWordElementStrategy, UseElementStrategy, UseCoordinateStrategy> kind;
};

struct BrowserClickActionTask {
    struct UseNeighborRelativeStrategy {
        NeighboringBrowserElement neighbor;
    };
    struct UseListElementStrategy {
        ListElementIdentifier identifier;
    };
    struct UseToggleableWordElementStrategy {};
    struct UseElementStrategy {};
    struct UseElementFullTextStrategy {};
    struct UseCoordinateStrategy {};
    std::variant<UseNeighborRelativeStrategy, UseListElementStrategy, UseToggleableWordElementStrategy, UseElementStrategy,
                 UseElementFullTextStrategy, UseCoordinateStrategy>
        kind;
};

// A menu item's payload: the step the menu was built for, held strongly, and the choice.
struct SystemClickActionMenuAction {
    std::shared_ptr<SystemClickAction> action;
    SystemClickActionTask task;
};
struct BrowserClickActionMenuAction {
    std::shared_ptr<BrowserClickAction> action;
    BrowserClickActionTask task;
};

// What a choice in the menus reaches outside the step.
struct ClickTargetMenuServices {
    ClickTargetEditContext edits;
    // Sends the page a fresh render of the macro.
    std::function<void()> renderActions;
    // Turns a browser click into a system click at a window-relative point, undoably.
    std::function<void(const Uuid& actionID, ExtensionSupportedBrowser browser)> onConvertToSystemClickAction;
    // Browser-click choices have no undo, but they are kept.
    std::function<void()> save;
};

// The "Alternatives" menus of a click step: every way its recorded data can find the target again, the one in
// use ticked. Built afresh for each request; choosing an item changes the step and re-renders the page.
platform::Menu systemClickTargetMenu(const std::shared_ptr<SystemClickAction>& step, const ClickTargetMenuServices& services);
platform::Menu browserClickTargetMenu(const std::shared_ptr<BrowserClickAction>& step, const ClickTargetMenuServices& services);

// The items' actions: an absent sender or a payload of another kind does nothing.
void systemClickActionMenuItemSelected(const platform::MenuItem* sender, const ClickTargetMenuServices& services);
void browserClickActionMenuItemSelected(const platform::MenuItem* sender, const ClickTargetMenuServices& services);

} // namespace quillory
