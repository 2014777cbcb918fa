#include "actions/CyborgWaitAction.h"

#include "core/Localizer.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {

CyborgWaitAction::CyborgWaitAction(std::uint64_t waitTime, std::optional<AccessibilityApp> app)
    : StepKindBase(waitTime), app_(std::move(app)) {}

std::expected<std::shared_ptr<CyborgWaitAction>, json::JsonError>
CyborgWaitAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto app = r.lenient<AccessibilityApp>("app");
    return r.finish([&] {
        auto step = std::make_shared<CyborgWaitAction>(waitTime, app);
        step->restoreId(id);
        return step;
    });
}

boost::json::object CyborgWaitAction::toJson() const {
    return json::ObjectWriter().add("id", id()).add("waitTime", waitTime()).addOrNull("app", app_).take();
}

void CyborgWaitAction::setWaitTime(std::uint64_t milliseconds) {
    objectWillChange.send();
    noteChange();
    waitTime_ = milliseconds;
}

std::string CyborgWaitAction::title() const { return localized("Pause until key press (Shift+Alt+Return)"); }

std::string CyborgWaitAction::description() const { return fmt::format("<CyborgWaitAction waitTime={}>", waitTime()); }

std::shared_ptr<Action> CyborgWaitAction::copy() const { return std::make_shared<CyborgWaitAction>(waitTime(), app_); }

} // namespace quillory
