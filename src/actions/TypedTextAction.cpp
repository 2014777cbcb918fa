#include "actions/TypedTextAction.h"

#include "actions/StepDescription.h"
#include "actions/UrlCodec.h"
#include "core/Localizer.h"
#include "core/Regex.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {
TypedTextAction::TypedTextAction(std::vector<std::string> keyStrings, std::uint64_t waitTime,
                                 std::optional<AccessibilityApp> app,
                                 std::optional<AccessibilityApp> previouslySelectedApp)
    : StepKindBase(waitTime, std::move(previouslySelectedApp)),
      TypedTextFields(*this, std::move(keyStrings)),
      app_(std::move(app)) {}

std::expected<std::shared_ptr<TypedTextAction>, json::JsonError>
TypedTextAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto keyStrings = r.required<std::vector<std::string>>("keyStrings");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto app = r.lenient<AccessibilityApp>("app");
    auto previous = r.lenient<AccessibilityApp>("previouslySelectedApp");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    return r.finish([&] {
        auto step = std::make_shared<TypedTextAction>(keyStrings, waitTime, app, previous);
        step->restoreId(id);
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

boost::json::object TypedTextAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("keyStrings", keyStrings())
        .add("waitTime", waitTime())
        .addOrNull("app", app_)
        .addOrNull("previouslySelectedApp", previouslySelectedApp())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .take();
}

std::string TypedTextAction::text() const { return joinedKeyStrings(keyStrings()); }

std::string TypedTextAction::title() const { return localized("Type") + " \"" + text() + "\""; }

std::string TypedTextAction::description() const {
    return fmt::format("<TypedTextAction text={} waitTime={}>", redactedText(text()), waitTime());
}

std::shared_ptr<Action> TypedTextAction::copy() const {
    return std::make_shared<TypedTextAction>(keyStrings(), waitTime(), app_, previouslySelectedApp());
}

} // namespace quillory
