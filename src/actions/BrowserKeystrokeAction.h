#pragma once

#include "actions/KeystrokeFields.h"
#include "core/Json.h"
#include "core/Published.h"
#include "elements/BrowserElementHandle.h"
#include "model/Action.h"
#include "model/StepKindBase.h"

#include <boost/url/url.hpp>

#include <expected>
#include <memory>
#include <optional>

namespace quillory {

// One key press inside a web page, replayed in the same page and element.
class BrowserKeystrokeAction final : public StepKindBase<BrowserKeystrokeAction, StepPlace::browserTab>,
                                     public KeystrokeFields,
                                     public TabSpecificBrowserAction {
public:
    // The handle is shared, not copied. The browser's application becomes the previously selected one.
    BrowserKeystrokeAction(ExtensionSupportedBrowser originatingBrowser, boost::urls::url tabURL,
                           std::optional<boost::urls::url> favIconURL, KeyboardKey key, ModifierSet activeModifiers,
                           BrowserElementHandlePtr handle, std::uint64_t waitTime);

    static std::expected<std::shared_ptr<BrowserKeystrokeAction>, json::JsonError>
    fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::browserKeystroke; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    ExtensionSupportedBrowser originatingBrowser() const override { return originatingBrowser_; }
    boost::urls::url tabURL() const override { return tabURL_; }
    std::optional<boost::urls::url> favIconURL() const override { return favIconURL_; }
    const BrowserElementHandlePtr& handle() const { return handle_; }

private:
    friend StepKindBase;
    ExtensionSupportedBrowser originatingBrowser_;
    boost::urls::url tabURL_;
    std::optional<boost::urls::url> favIconURL_;
    BrowserElementHandlePtr handle_;
};

} // namespace quillory
