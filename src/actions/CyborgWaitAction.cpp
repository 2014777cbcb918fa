#include "actions/CyborgWaitAction.h"

#include "core/Localizer.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {

CyborgWaitAction::CyborgWaitAction(std::uint64_t waitTime, std::optional<AccessibilityApp> app)
    : WaitStepBase(waitTime, std::move(app)) {}

std::expected<std::shared_ptr<CyborgWaitAction>, json::JsonError>
CyborgWaitAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    const StoredFields fields = readStoredFields(r);
    return r.finish([&] { return restored(fields); });
}

boost::json::object CyborgWaitAction::toJson() const {
    return storedFields().take();
}

std::string CyborgWaitAction::title() const { return localized("Pause until key press (Shift+Alt+Return)"); }

std::string CyborgWaitAction::description() const { return fmt::format("<CyborgWaitAction waitTime={}>", waitTime()); }

std::shared_ptr<Action> CyborgWaitAction::copy() const { return std::make_shared<CyborgWaitAction>(waitTime(), app_); }

} // namespace quillory
