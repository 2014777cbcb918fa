#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "elements/ClickTargetStrategy.h"
#include "elements/TopLevelMenuBarItemHandle.h"
#include "model/Action.h"
#include "model/StepKindBase.h"
#include "platform/Bundle.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Opens a top-level menu-bar item and chooses an item inside it by its path of titles.
class MenuBarItemSelectAction final : public StepKindBase<MenuBarItemSelectAction, StepPlace::recordedApp> {
public:
    // `app` may be absent only for a step read or copied from a record that had none. `ownBundleIdentifier` is the
    // program's own, from which the Apple menu's pseudo-application is named.
    MenuBarItemSelectAction(TopLevelMenuBarItemHandle topLevelMenuBarItemHandle, std::vector<std::string> menuItemPath,
                            MenuItemClickTargetStrategy clickTargetStrategy, ModifierSet activeModifiers,
                            std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                            std::string ownBundleIdentifier = std::string(platform::defaultBundleIdentifier));

    static json::Result<std::shared_ptr<MenuBarItemSelectAction>> fromJson(
        const json::Object& object, std::string ownBundleIdentifier = std::string(platform::defaultBundleIdentifier));

    ActionType actionType() const override { return ActionType::menuBarItemSelect; }
    std::string description() const override;
    json::Object toJson() const override;
    std::string title() const override;
    // The Apple menu belongs to no application; every other item to the step's application, if it has one.
    AppScope scope() const override;
    std::shared_ptr<Action> copy() const override;

    const TopLevelMenuBarItemHandle& topLevelMenuBarItemHandle() const { return topLevelMenuBarItemHandle_; }
    const std::vector<std::string>& menuItemPath() const { return menuItemPath_; }
    const ModifierSet& activeModifiers() const { return activeModifiers_; }
    MenuItemClickTargetStrategy clickTargetStrategy() const { return clickTargetStrategy_.get(); }
    void setClickTargetStrategy(MenuItemClickTargetStrategy strategy) {
        noteChange();
        clickTargetStrategy_.set(strategy);
    }

    // The last title with both words of its toggle pair ("Mute/Unmute Tab"); empty when it begins with none.
    std::string toggleableWordLastMenuItemPathElement() const;

private:
    friend StepKindBase;
    bool isAppleMenu() const;

    TopLevelMenuBarItemHandle topLevelMenuBarItemHandle_;
    std::vector<std::string> menuItemPath_;
    Published<MenuItemClickTargetStrategy> clickTargetStrategy_;
    ModifierSet activeModifiers_;
    std::optional<AccessibilityApp> app_;
    std::string ownBundleIdentifier_;
};

} // namespace quillory
