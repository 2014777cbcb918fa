#pragma once

#include "actions/NestedActionsFields.h"
#include "core/Geometry.h"
#include "core/Json.h"
#include "core/LocaleSettings.h"
#include "core/Published.h"
#include "elements/BrowserClickTargetStrategy.h"
#include "elements/BrowserElementHandle.h"
#include "elements/ListElementIdentifier.h"
#include "elements/NeighboringBrowserElement.h"
#include "model/Action.h"
#include "model/StepKindBase.h"
#include "model/CodableAction.h"

#include <boost/url/url.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// The click wording at the head of a click step's title: "double Super+right click". Not capitalised.
std::string userVisibleClickTypeDescription(const ClickAction& click);

// A click on an element of a web page, found again through the browser extension.
class BrowserClickAction final : public StepKindBase<BrowserClickAction, StepPlace::browserTab>,
                                 public ClickAction,
                                 public TabSpecificBrowserAction,
                                 public NestedActionsFields {
public:
    // `locale` writes the ordinals of list-item titles; without one the process's locale is used.
    BrowserClickAction(ExtensionSupportedBrowser originatingBrowser, boost::urls::url tabURL,
                       std::optional<boost::urls::url> favIconURL, BrowserElementHandlePtr handle,
                       std::uint32_t buttonNumber, std::int64_t clickNumberState, ModifierSet activeModifiers,
                       std::uint64_t waitTime, Point offsetLocation, BrowserElementHandlePtr listAncestorHandle,
                       std::optional<std::vector<std::int64_t>> listAncestorIndexPathToElement,
                       std::optional<Point> pageRelativeLocation, Point windowRelativeLocation, Size windowSize,
                       Point screenRelativeLocation, std::optional<std::vector<std::string>> siblingValues,
                       BrowserClickTargetStrategy browserClickTargetStrategy,
                       std::optional<std::vector<NeighboringBrowserElement>> neighboringElements,
                       std::shared_ptr<const LocaleSettings> locale = nullptr);

    static json::Result<std::shared_ptr<BrowserClickAction>> fromJson(const json::Object& object,
                                                                      const ActionRegistry& registry,
                                                                      std::shared_ptr<const LocaleSettings> locale = nullptr);

    // Action
    ActionType actionType() const override { return ActionType::browserClick; }
    std::string description() const override;
    json::Object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    // ModifiableAction, ClickAction
    ModifierSet activeModifiers() const override { return activeModifiers_; }
    ModifierSet heldModifiers() const override { return heldModifiers_; }
    void setHeldModifiers(ModifierSet modifiers) override {
        noteChange();
        heldModifiers_ = std::move(modifiers);
    }
    std::int64_t clickNumberState() const override { return clickNumberState_; }
    std::uint32_t buttonNumber() const override { return buttonNumber_; }

    // BrowserAction, TabSpecificBrowserAction
    ExtensionSupportedBrowser originatingBrowser() const override { return originatingBrowser_; }
    boost::urls::url tabURL() const override { return tabURL_; }
    std::optional<boost::urls::url> favIconURL() const override { return favIconURL_; }

    const BrowserElementHandlePtr& handle() const { return handle_; }
    Point offsetLocation() const { return offsetLocation_; }
    const BrowserElementHandlePtr& listAncestorHandle() const { return listAncestorHandle_; }
    const std::optional<std::vector<std::int64_t>>& listAncestorIndexPathToElement() const {
        return listAncestorIndexPathToElement_;
    }
    const std::optional<std::vector<NeighboringBrowserElement>>& neighboringElements() const {
        return neighboringElements_;
    }
    const std::optional<Point>& pageRelativeLocation() const { return pageRelativeLocation_; }
    Point windowRelativeLocation() const { return windowRelativeLocation_; }
    Size windowSize() const { return windowSize_; }
    Point screenRelativeLocation() const { return screenRelativeLocation_; }
    const std::optional<std::vector<std::string>>& siblingValues() const { return siblingValues_; }

    // The two published fields, which the editor, the runner and the bridge replace.
    const BrowserClickTargetStrategy& browserClickTargetStrategy() const { return browserClickTargetStrategy_.get(); }
    void setBrowserClickTargetStrategy(BrowserClickTargetStrategy strategy) {
        browserClickTargetStrategy_.set(std::move(strategy));
    }
    const ListElementIdentifier& listElementIdentifier() const { return listElementIdentifier_.get(); }
    void setListElementIdentifier(ListElementIdentifier identifier) {
        noteChange();
        listElementIdentifier_.set(std::move(identifier));
    }

    // The target half of the title.
    std::string userVisibleClickTargetDescription() const;
    // Whether the element's text has more than its first line, so that the full-text choice means something.
    bool hasDistinctFullTextDescription() const;
    bool isTargetingFirstListItem() const;
    bool isTargetingLastListItem() const;

private:
    friend StepKindBase;
    const LocaleSettings& locale() const;

    ExtensionSupportedBrowser originatingBrowser_;
    boost::urls::url tabURL_;
    std::optional<boost::urls::url> favIconURL_;
    BrowserElementHandlePtr handle_;
    Point offsetLocation_;
    Published<BrowserClickTargetStrategy> browserClickTargetStrategy_;
    BrowserElementHandlePtr listAncestorHandle_;
    std::optional<std::vector<std::int64_t>> listAncestorIndexPathToElement_;
    Published<ListElementIdentifier> listElementIdentifier_;
    std::optional<std::vector<NeighboringBrowserElement>> neighboringElements_;
    std::optional<Point> pageRelativeLocation_;
    Point windowRelativeLocation_;
    Size windowSize_;
    Point screenRelativeLocation_;
    std::optional<std::vector<std::string>> siblingValues_;
    std::uint32_t buttonNumber_;
    std::int64_t clickNumberState_;
    ModifierSet activeModifiers_;
    ModifierSet heldModifiers_;
    std::shared_ptr<const LocaleSettings> locale_;
};

} // namespace quillory
