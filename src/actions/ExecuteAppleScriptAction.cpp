#include "actions/ExecuteAppleScriptAction.h"

#include "actions/StepDescription.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {

ExecuteAppleScriptAction::ExecuteAppleScriptAction(std::uint64_t waitTime, std::string scriptText)
    : StepKindBase(waitTime), scriptText_(*this, std::move(scriptText)) {}

std::expected<std::shared_ptr<ExecuteAppleScriptAction>, json::JsonError>
ExecuteAppleScriptAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto source = r.required<std::string>("scriptText");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    return r.finish([&] {
        auto step = std::make_shared<ExecuteAppleScriptAction>(waitTime, source);
        step->restoreId(id);
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

boost::json::object ExecuteAppleScriptAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("waitTime", waitTime())
        .add("scriptText", scriptText())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .take();
}

std::string ExecuteAppleScriptAction::title() const { return localized("Execute AppleScript"); }

// The source never reaches a log.
std::string ExecuteAppleScriptAction::description() const {
    return fmt::format("<ExecuteAppleScriptAction waitTime={}>", waitTime());
}

std::shared_ptr<Action> ExecuteAppleScriptAction::copy() const {
    auto step = std::make_shared<ExecuteAppleScriptAction>(waitTime(), scriptText());
    step->setPreviouslySelectedApp(previouslySelectedApp());
    return step;
}

} // namespace quillory
