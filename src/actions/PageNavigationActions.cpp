#include "actions/PageNavigationActions.h"

#include "actions/UrlCodec.h"
#include "core/Localizer.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {
namespace {

const AccessibilityApp& chrome() {
    static const AccessibilityApp app = applicationOf(ExtensionSupportedBrowser::chrome);
    return app;
}

// The website of the address's host, or the application scope of `fallback`.
AppScope websiteOr(const std::optional<boost::urls::url>& url, const AccessibilityApp& fallback) {
    if (url)
        if (auto domain = websiteDomainOf(*url)) return AppScope::website(std::move(*domain));
    return AppScope::app(fallback);
}

} // namespace

// --- NewTabNavigationAction ------------------------------------------------------------------------

NewTabNavigationAction::NewTabNavigationAction(AccessibilityApp app, std::string urlString,
                                               std::optional<std::string> pageTitle,
                                               std::optional<boost::urls::url> favIconURL, std::uint64_t waitTime)
    : ActionBase(waitTime, app),
      urlString_(std::move(urlString)),
      pageTitle_(std::move(pageTitle)),
      favIconURL_(std::move(favIconURL)),
      app_(std::move(app)) {}

std::expected<std::shared_ptr<NewTabNavigationAction>, json::JsonError>
NewTabNavigationAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto app = r.lenient<AccessibilityApp>("app");
    auto previous = r.lenient<AccessibilityApp>("previouslySelectedApp");
    auto urlString = r.required<std::string>("urlString");
    auto pageTitle = r.lenient<std::string>("title");
    auto favIconURL = r.lenient("favIconURL", decodeUrl);
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    return r.finish([&] {
        // The step always has a browser; an unreadable one is taken to be Chrome.
        auto step = std::make_shared<NewTabNavigationAction>(app.value_or(chrome()), urlString, pageTitle, favIconURL,
                                                             waitTime);
        step->restoreId(id);
        step->setPreviouslySelectedApp(previous.value_or(chrome()));
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

boost::json::object NewTabNavigationAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("app", app_)
        .addOrNull("previouslySelectedApp", previouslySelectedApp())
        .add("urlString", urlString_)
        .addOrNull("title", pageTitle_)
        .addValue("favIconURL", encodeUrl(favIconURL_))
        .add("waitTime", waitTime())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .take();
}

std::string NewTabNavigationAction::title() const {
    return Localizer::fill(localized("Open %@ in a new tab"), pageTitle_.value_or(urlString_));
}

AppScope NewTabNavigationAction::scope() const { return websiteOr(parseUrl(urlString_), chrome()); }

std::string NewTabNavigationAction::description() const {
    return fmt::format("<NewTabNavigationAction \n\t url={} \n\t title={} \n\t waitTime={}>", urlString_,
                       pageTitle_.value_or("none"), waitTime());
}

std::shared_ptr<Action> NewTabNavigationAction::copy() const {
    return std::make_shared<NewTabNavigationAction>(app_, urlString_, pageTitle_, favIconURL_, waitTime());
}

// --- WaitForPageLoadsAction ------------------------------------------------------------------------

WaitForPageLoadsAction::WaitForPageLoadsAction(std::optional<AccessibilityApp> app,
                                               std::vector<boost::urls::url> pageLoadURLsToWaitFor,
                                               std::optional<std::uint64_t> pageLoadWaitTime, std::uint64_t waitTime)
    : ActionBase(waitTime, chrome()),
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
    return websiteOr(first, app_.value_or(chrome()));
}

std::string WaitForPageLoadsAction::description() const {
    return fmt::format("<WaitForPageLoadsAction \n\t waitTime={} \n\t pageLoadURLsToWaitFor={}>", waitTime(),
                       pageLoadURLsToWaitFor_.size());
}

std::shared_ptr<Action> WaitForPageLoadsAction::copy() const {
    return std::make_shared<WaitForPageLoadsAction>(app_, pageLoadURLsToWaitFor_, pageLoadWaitTime_, waitTime());
}

} // namespace quillory
