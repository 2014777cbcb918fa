#include "actions/ClickActionKinds.h"

#include "actions/BrowserClickAction.h"
#include "actions/BrowserMenuItemClickAction.h"
#include "actions/DockItemClickAction.h"
#include "actions/MenuBarItemSelectAction.h"
#include "actions/MenuItemClickAction.h"
#include "actions/SystemClickAction.h"

namespace quillory {
namespace {

template <class Kind> json::Result<std::shared_ptr<Action>> asStep(json::Result<std::shared_ptr<Kind>> read) {
    if (!read) return std::unexpected(std::move(read.error()));
    return std::shared_ptr<Action>(std::move(*read));
}

} // namespace

void registerClickActionKinds(ActionRegistry& registry, ClickActionKindsEnvironment environment) {
    registry.registerReader(ActionType::systemClick, [](const json::Object& object, const ActionRegistry& nested) {
        return asStep(SystemClickAction::fromJson(object, nested));
    });
    registry.registerReader(ActionType::browserClick, [locale = environment.locale](const json::Object& object,
                                                                                    const ActionRegistry& nested) {
        return asStep(BrowserClickAction::fromJson(object, nested, locale));
    });
    registry.registerReader(ActionType::browserMenuItemClick, [](const json::Object& object, const ActionRegistry&) {
        return asStep(BrowserMenuItemClickAction::fromJson(object));
    });
    registry.registerReader(ActionType::menuBarItemSelect,
                            [own = environment.ownBundleIdentifier](const json::Object& object, const ActionRegistry&) {
                                return asStep(MenuBarItemSelectAction::fromJson(object, own));
                            });
    registry.registerReader(ActionType::dockItemClick, [](const json::Object& object, const ActionRegistry&) {
        return asStep(DockItemClickAction::fromJson(object));
    });
    registry.registerReader(ActionType::menuItemClick, [](const json::Object& object, const ActionRegistry&) {
        return asStep(MenuItemClickAction::fromJson(object));
    });
}

} // namespace quillory
