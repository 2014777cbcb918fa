#include "actions/ExecuteAppleShortcutAction.h"

#include "actions/StepDescription.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {

ExecuteAppleShortcutAction::ExecuteAppleShortcutAction(std::uint64_t waitTime, std::optional<std::string> shortcutName)
    : StepKindBase(waitTime), shortcutName_(*this, std::move(shortcutName)) {}

std::expected<std::shared_ptr<ExecuteAppleShortcutAction>, json::JsonError>
ExecuteAppleShortcutAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto name = r.lenient<std::string>("shortcutName");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    return r.finish([&] {
        auto step = std::make_shared<ExecuteAppleShortcutAction>(waitTime, name);
        step->restoreId(id);
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

boost::json::object ExecuteAppleShortcutAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("waitTime", waitTime())
        .addOrNull("shortcutName", shortcutName())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .take();
}

std::string ExecuteAppleShortcutAction::title() const { return localized("Run an Apple Shortcut"); }

std::string ExecuteAppleShortcutAction::description() const {
    std::optional<std::string> quoted;
    if (shortcutName()) quoted = "\"" + *shortcutName() + "\"";
    return fmt::format("<ExecuteAppleShortcutAction waitTime={} shortcutName={}>", waitTime(),
                       optionalDescription(quoted));
}

std::shared_ptr<Action> ExecuteAppleShortcutAction::copy() const {
    auto step = std::make_shared<ExecuteAppleShortcutAction>(waitTime(), shortcutName());
    step->setPreviouslySelectedApp(previouslySelectedApp());
    return step;
}

} // namespace quillory
