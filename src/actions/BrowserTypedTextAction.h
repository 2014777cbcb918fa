#pragma once

#include "actions/FixtureCounter.h"
#include "actions/TypedTextFields.h"
#include "core/Json.h"
#include "core/Published.h"
#include "elements/BrowserElementHandle.h"
#include "model/Action.h"
#include "model/StepKindBase.h"

#include <boost/url/url.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// A text typed into an element of a web page. With the fixture switch on, an e-mail address is typed with a
// number that grows from run to run, so that every run signs up a new address.
class BrowserTypedTextAction final : public StepKindBase<BrowserTypedTextAction, StepPlace::browserTab>,
                                     public TabSpecificBrowserAction,
                                     public TypedTextFields {
public:
    // The handle is shared, not copied. The browser's application becomes the previously selected one.
    // Without a fixture counter every run types number 1 and nothing is recorded.
    BrowserTypedTextAction(ExtensionSupportedBrowser originatingBrowser, boost::urls::url tabURL,
                           std::optional<boost::urls::url> favIconURL, std::vector<std::string> keyStrings,
                           BrowserElementHandlePtr handle, std::uint64_t waitTime,
                           std::shared_ptr<FixtureCounter> fixtures = nullptr);

    static std::expected<std::shared_ptr<BrowserTypedTextAction>, json::JsonError>
    fromJson(const boost::json::object& object, std::shared_ptr<FixtureCounter> fixtures = nullptr);

    ActionType actionType() const override { return ActionType::browserTypedText; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::shared_ptr<Action> copy() const override;

    ExtensionSupportedBrowser originatingBrowser() const override { return originatingBrowser_; }
    boost::urls::url tabURL() const override { return tabURL_; }
    std::optional<boost::urls::url> favIconURL() const override { return favIconURL_; }
    const BrowserElementHandlePtr& handle() const { return handle_; }
    bool shouldUseFixtureData() const { return shouldUseFixtureData_; }
    void setShouldUseFixtureData(bool value) {
        noteChange();
        shouldUseFixtureData_ = value;
    }

    // The text the next run types. Reads the counter, changes nothing.
    std::string resolvedText() const;
    // After taking resolvedText for a run: records the number it used and saves. Does nothing with the switch off.
    void recordFixtureDataUse();
    std::string text() const override { return resolvedText(); }

private:
    friend StepKindBase;
    std::int64_t nextFixtureID() const;

    ExtensionSupportedBrowser originatingBrowser_;
    boost::urls::url tabURL_;
    std::optional<boost::urls::url> favIconURL_;
    BrowserElementHandlePtr handle_;
    Published<bool> shouldUseFixtureData_;
    std::shared_ptr<FixtureCounter> fixtures_;
};

} // namespace quillory
