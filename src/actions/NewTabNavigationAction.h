#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "model/Action.h"
#include "model/StepKindBase.h"

#include <boost/url/url.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Opens an address in a new browser tab.
class NewTabNavigationAction final : public StepKindBase<NewTabNavigationAction, StepPlace::recordedApp> {
public:
    // `app` is the browser; it is also the previously selected application.
    NewTabNavigationAction(AccessibilityApp app, std::string urlString, std::optional<std::string> pageTitle,
                           std::optional<boost::urls::url> favIconURL, std::uint64_t waitTime);

    static std::expected<std::shared_ptr<NewTabNavigationAction>, json::JsonError>
    fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::newTabNavigation; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    AppScope scope() const override;
    std::shared_ptr<Action> copy() const override;

    const std::string& urlString() const { return urlString_; }
    // The page title recorded with the navigation (stored as "title").
    const std::optional<std::string>& pageTitle() const { return pageTitle_; }
    const std::optional<boost::urls::url>& favIconURL() const { return favIconURL_; }

private:
    friend StepKindBase;
    std::string urlString_;
    std::optional<std::string> pageTitle_;
    std::optional<boost::urls::url> favIconURL_;
    AccessibilityApp app_;
};

} // namespace quillory
