#include "actions/ManualWaitAction.h"

#include "core/Localizer.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {

ManualWaitAction::ManualWaitAction(std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                                   std::optional<AccessibilityApp> previouslySelectedApp)
    : StepKindBase(waitTime, std::move(previouslySelectedApp)), app_(std::move(app)) {}

std::expected<std::shared_ptr<ManualWaitAction>, json::JsonError>
ManualWaitAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto app = r.lenient<AccessibilityApp>("app");
    auto previous = r.lenient<AccessibilityApp>("previouslySelectedApp");
    return r.finish([&] {
        auto step = std::make_shared<ManualWaitAction>(waitTime, app, previous);
        step->restoreId(id);
        return step;
    });
}

boost::json::object ManualWaitAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("waitTime", waitTime())
        .addOrNull("app", app_)
        .addOrNull("previouslySelectedApp", previouslySelectedApp())
        .take();
}

void ManualWaitAction::setWaitTime(std::uint64_t milliseconds) {
    objectWillChange.send();
    noteChange();
    waitTime_ = milliseconds;
}

// Whole seconds, rounded down; only exactly one second is singular.
std::string ManualWaitAction::title() const {
    auto title = Localizer::fill(localized("Wait %d "), waitTime() / 1000) + localized("second");
    if (waitTime() != 1000) title += "s";
    return title;
}

std::string ManualWaitAction::description() const { return fmt::format("<ManualWaitAction waitTime={}>", waitTime()); }

std::shared_ptr<Action> ManualWaitAction::copy() const {
    return std::make_shared<ManualWaitAction>(waitTime(), app_, previouslySelectedApp());
}

} // namespace quillory
