#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "model/Action.h"
#include "model/ActionBase.h"

#include <memory>
#include <string>
#include <vector>

namespace quillory {

// A choice in a web page's drop-down list, which the browser shows as a native menu. Its maker sets the fields
// after construction.
class BrowserMenuItemClickAction final : public ActionBase, public BrowserAction, public ObservableObject {
public:
    // A fresh id, Chrome, an empty path, no wait.
    BrowserMenuItemClickAction();

    static json::Result<std::shared_ptr<BrowserMenuItemClickAction>> fromJson(const json::Object& object);

    ActionType actionType() const override { return ActionType::browserMenuItemClick; }
    std::string description() const override;
    json::Object toJson() const override;
    std::string title() const override;
    std::optional<AccessibilityApp> app() const override { return applicationOf(originatingBrowser_); }
    AppScope scope() const override { return browserRuleScope(originatingBrowser_); }
    // The source's previously selected application is not carried over.
    std::shared_ptr<Action> copy() const override;
    ObservableObject* observable() override { return this; }

    ExtensionSupportedBrowser originatingBrowser() const override { return originatingBrowser_; }
    void setOriginatingBrowser(ExtensionSupportedBrowser browser) {
        noteChange();
        originatingBrowser_ = browser;
    }
    const std::vector<std::string>& menuItemPath() const { return menuItemPath_; }
    void setMenuItemPath(std::vector<std::string> path) {
        noteChange();
        menuItemPath_ = std::move(path);
    }
    void setWaitTime(std::uint64_t milliseconds) {
        noteChange();
        waitTime_ = milliseconds;
    }

private:
    ExtensionSupportedBrowser originatingBrowser_ = ExtensionSupportedBrowser::chrome;
    std::vector<std::string> menuItemPath_;
};

} // namespace quillory
