#include "actions/InsertDateAction.h"

#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {

InsertDateAction::InsertDateAction(DateFormat dateFormat, std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                                   std::optional<AccessibilityApp> previouslySelectedApp)
    : StepKindBase(waitTime, std::move(previouslySelectedApp)),
      dateFormat_(*this, std::move(dateFormat)),
      app_(std::move(app)) {}

std::expected<std::shared_ptr<InsertDateAction>, json::JsonError>
InsertDateAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto format = r.required<DateFormat>("dateFormat");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto app = r.lenient<AccessibilityApp>("app");
    auto previous = r.lenient<AccessibilityApp>("previouslySelectedApp");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    return r.finish([&] {
        auto step = std::make_shared<InsertDateAction>(format, waitTime, app, previous);
        step->restoreId(id);
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

boost::json::object InsertDateAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("dateFormat", dateFormat())
        .add("waitTime", waitTime())
        .addOrNull("app", app_)
        .addOrNull("previouslySelectedApp", previouslySelectedApp())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .take();
}

// The whole title, format included, is the lookup key, so a translation can place the format itself.
std::string InsertDateAction::title() const { return localized("Type date formatted as " + dateFormat().tokenString()); }

std::string InsertDateAction::description() const {
    return fmt::format("<InsertDateAction dateFormat='{}' waitTime={}>", dateFormat().tokenString(), waitTime());
}

std::string InsertDateAction::formattedCurrentDate(const Clock& clock, const LocaleSettings& locale) const {
    return dateFormat().textFor(clock.wallNow(), locale);
}

std::shared_ptr<Action> InsertDateAction::copy() const {
    return std::make_shared<InsertDateAction>(dateFormat(), waitTime(), app_, previouslySelectedApp());
}

} // namespace quillory
