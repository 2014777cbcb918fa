#include "actions/NewTabNavigationAction.h"

#include "actions/StepDescription.h"
#include "actions/UrlCodec.h"
#include "core/Localizer.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {
NewTabNavigationAction::NewTabNavigationAction(AccessibilityApp app, std::string urlString,
                                               std::optional<std::string> pageTitle,
                                               std::optional<boost::urls::url> favIconURL, std::uint64_t waitTime)
    : StepKindBase(waitTime, app),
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
        auto step = std::make_shared<NewTabNavigationAction>(app.value_or(chromeApplication()), urlString, pageTitle, favIconURL,
                                                             waitTime);
        step->restoreId(id);
        step->setPreviouslySelectedApp(previous.value_or(chromeApplication()));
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

AppScope NewTabNavigationAction::scope() const { return websiteOrAppScope(parseUrl(urlString_), chromeApplication()); }

std::string NewTabNavigationAction::description() const {
    return fmt::format("<NewTabNavigationAction \n\t url={} \n\t title={} \n\t waitTime={}>", urlString_,
                       pageTitle_.value_or("none"), waitTime());
}

std::shared_ptr<Action> NewTabNavigationAction::copy() const {
    return std::make_shared<NewTabNavigationAction>(app_, urlString_, pageTitle_, favIconURL_, waitTime());
}

} // namespace quillory
