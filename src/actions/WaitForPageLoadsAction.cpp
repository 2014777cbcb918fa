#include "actions/WaitForPageLoadsAction.h"

#include "actions/StepDescription.h"
#include "actions/UrlCodec.h"
#include "core/Localizer.h"
#include "model/ActionBase.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {
WaitForPageLoadsAction::WaitForPageLoadsAction(std::optional<AccessibilityApp> app,
                                               std::vector<boost::urls::url> pageLoadURLsToWaitFor,
                                               std::optional<std::uint64_t> pageLoadWaitTime, std::uint64_t waitTime)
    : ActionBase(waitTime, chromeApplication()),
      app_(std::move(app)),
      pageLoadURLsToWaitFor_(std::move(pageLoadURLsToWaitFor)),
      pageLoadWaitTime_(pageLoadWaitTime) {}

std::expected<std::shared_ptr<WaitForPageLoadsAction>, json::JsonError>
WaitForPageLoadsAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto app = r.ifPresent<AccessibilityApp>("app");
    auto previous = r.ifPresent<AccessibilityApp>("previouslySelectedApp");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    auto urls = r.required("pageLoadURLsToWaitFor", [](const json::Value& v) { return json::decodeArray(v, decodeUrl); });
    auto loadTime = r.ifPresent<std::uint64_t>("pageLoadWaitTime");
    return r.finish([&] {
        auto step = std::make_shared<WaitForPageLoadsAction>(app, urls, loadTime, waitTime);
        step->restoreId(id);
        step->setPreviouslySelectedApp(previous);
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

boost::json::object WaitForPageLoadsAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("waitTime", waitTime())
        .addIfPresent("app", app_)
        .addIfPresent("previouslySelectedApp", previouslySelectedApp())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .addValue("pageLoadURLsToWaitFor",
                  json::encodeArray(pageLoadURLsToWaitFor_, [](const boost::urls::url& url) { return encodeUrl(url); }))
        .addIfPresent("pageLoadWaitTime", pageLoadWaitTime_)
        .take();
}

std::string WaitForPageLoadsAction::title() const { return localized("Wait for the page to load"); }

AppScope WaitForPageLoadsAction::scope() const {
    std::optional<boost::urls::url> first;
    if (!pageLoadURLsToWaitFor_.empty()) first = pageLoadURLsToWaitFor_.front();
    return websiteOrAppScope(first, app_.value_or(chromeApplication()));
}

std::string WaitForPageLoadsAction::description() const {
    return fmt::format("<WaitForPageLoadsAction \n\t waitTime={} \n\t pageLoadURLsToWaitFor={}>", waitTime(),
                       pageLoadURLsToWaitFor_.size());
}

std::shared_ptr<Action> WaitForPageLoadsAction::copy() const {
    return std::make_shared<WaitForPageLoadsAction>(app_, pageLoadURLsToWaitFor_, pageLoadWaitTime_, waitTime());
}

} // namespace quillory
