#pragma once

#include "core/Json.h"
#include "core/Published.h"
#include "model/Action.h"
#include "model/ActionBase.h"

#include <boost/url/url.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Waits until the pages that the step before it caused to load have loaded.
class WaitForPageLoadsAction final : public ActionBase {
public:
    // The previously selected application starts as Chrome whatever the browser.
    WaitForPageLoadsAction(std::optional<AccessibilityApp> app, std::vector<boost::urls::url> pageLoadURLsToWaitFor,
                           std::optional<std::uint64_t> pageLoadWaitTime, std::uint64_t waitTime);

    static std::expected<std::shared_ptr<WaitForPageLoadsAction>, json::JsonError>
    fromJson(const boost::json::object& object);

    ActionType actionType() const override { return ActionType::waitForPageLoads; }
    std::string description() const override;
    boost::json::object toJson() const override;
    std::string title() const override;
    std::optional<AccessibilityApp> app() const override { return app_; }
    AppScope scope() const override;
    std::shared_ptr<Action> copy() const override;

    const std::vector<boost::urls::url>& pageLoadURLsToWaitFor() const { return pageLoadURLsToWaitFor_; }
    // How long the recorded loads took, in milliseconds.
    std::optional<std::uint64_t> pageLoadWaitTime() const { return pageLoadWaitTime_; }

private:
    std::optional<AccessibilityApp> app_;
    std::vector<boost::urls::url> pageLoadURLsToWaitFor_;
    std::optional<std::uint64_t> pageLoadWaitTime_;
};

} // namespace quillory
