#pragma once

#include "core/Json.h"
#include "model/Action.h"
#include "model/ActionBase.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// A click on an item of the Dock. The step always acts in the Dock; its maker sets the fields after construction.
class DockItemClickAction final : public ActionBase {
public:
    // A fresh id, an empty path, no wait, and the Dock as the previously selected application.
    DockItemClickAction();

    static json::Result<std::shared_ptr<DockItemClickAction>> fromJson(const json::Object& object);

    ActionType actionType() const override { return ActionType::dockItemClick; }
    std::string description() const override;
    json::Object toJson() const override;
    std::string title() const override;
    std::optional<AccessibilityApp> app() const override { return dockApplication(); }
    AppScope scope() const override { return dockRuleScope(); }
    // The copy's previously selected application is the Dock again, whatever the source holds.
    std::shared_ptr<Action> copy() const override;

    const std::vector<std::string>& dockItemPath() const { return dockItemPath_; }
    void setDockItemPath(std::vector<std::string> path) {
        noteChange();
        dockItemPath_ = std::move(path);
    }
    // The application the item stands for; none for items that are no application.
    const std::optional<std::string>& appBundleIdentifier() const { return appBundleIdentifier_; }
    void setAppBundleIdentifier(std::optional<std::string> identifier) {
        noteChange();
        appBundleIdentifier_ = std::move(identifier);
    }
    void setWaitTime(std::uint64_t milliseconds) {
        noteChange();
        waitTime_ = milliseconds;
    }

private:
    std::vector<std::string> dockItemPath_;
    std::optional<std::string> appBundleIdentifier_;
};

} // namespace quillory
