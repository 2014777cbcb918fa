#include "actions/ManualWaitAction.h"

#include "core/Localizer.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {

ManualWaitAction::ManualWaitAction(std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                                   std::optional<AccessibilityApp> previouslySelectedApp)
    : WaitStepBase(waitTime, std::move(app), std::move(previouslySelectedApp)) {}

std::expected<std::shared_ptr<ManualWaitAction>, json::JsonError>
ManualWaitAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    const StoredFields fields = readStoredFields(r);
    auto previous = r.lenient<AccessibilityApp>("previouslySelectedApp");
    return r.finish([&] { return restored(fields, previous); });
}

boost::json::object ManualWaitAction::toJson() const {
    return storedFields().addOrNull("previouslySelectedApp", previouslySelectedApp()).take();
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
