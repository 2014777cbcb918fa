#include "actions/ExecuteQuilloryMacroAction.h"

#include "actions/StepDescription.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {

ExecuteQuilloryMacroAction::ExecuteQuilloryMacroAction(std::uint64_t waitTime, std::optional<Uuid> macroID)
    : StepKindBase(waitTime), macroID_(*this, std::move(macroID)) {}

std::expected<std::shared_ptr<ExecuteQuilloryMacroAction>, json::JsonError>
ExecuteQuilloryMacroAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto macroID = r.lenient<Uuid>("macroID");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    return r.finish([&] {
        auto step = std::make_shared<ExecuteQuilloryMacroAction>(waitTime, macroID);
        step->restoreId(id);
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

boost::json::object ExecuteQuilloryMacroAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("waitTime", waitTime())
        .addOrNull("macroID", macroID())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .take();
}

std::string ExecuteQuilloryMacroAction::title() const { return localized("Run another macro"); }

std::string ExecuteQuilloryMacroAction::description() const {
    std::optional<std::string> idText;
    if (macroID()) idText = macroID()->string();
    return fmt::format("<ExecuteQuilloryMacroAction waitTime={} macroID={}>", waitTime(), optionalDescription(idText));
}

std::shared_ptr<Action> ExecuteQuilloryMacroAction::copy() const {
    auto step = std::make_shared<ExecuteQuilloryMacroAction>(waitTime(), macroID());
    step->setPreviouslySelectedApp(previouslySelectedApp());
    return step;
}

} // namespace quillory
