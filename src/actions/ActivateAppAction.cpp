#include "actions/ActivateAppAction.h"

#include "actions/StepDescription.h"
#include "core/Localizer.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {
namespace {

constexpr std::string_view titleComment = "Activate app action description";

std::string windowDescription(const std::optional<AccessibilityWindow>& window) {
    if (!window) return "nil";
    auto quoted = [](const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : std::string("nil"); };
    return optionalDescription(fmt::format("AccessibilityWindow(title: {}, document: {}, frame: [[{}, {}], [{}, {}]], id: {})",
                                           quoted(window->title), quoted(window->document), window->frame.origin.x,
                                           window->frame.origin.y, window->frame.size.width,
                                           window->frame.size.height, window->id));
}

} // namespace

ActivateAppAction::ActivateAppAction(std::optional<AccessibilityApp> app, std::optional<AccessibilityWindow> window,
                                     std::uint64_t waitTime)
    : StepKindBase(waitTime), app_(*this, std::move(app)), window_(*this, std::move(window)) {}

std::expected<std::shared_ptr<ActivateAppAction>, json::JsonError>
ActivateAppAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto app = r.lenient<AccessibilityApp>("app");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    auto window = r.requiredNullable<AccessibilityWindow>("window");
    return r.finish([&] {
        auto step = std::make_shared<ActivateAppAction>(app, window, waitTime);
        step->restoreId(id);
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

boost::json::object ActivateAppAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("waitTime", waitTime())
        .addOrNull("app", app())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .addOrNull("window", window())
        .take();
}

std::string ActivateAppAction::title() const {
    if (const auto& application = app_.get())
        return Localizer::fill(localized("Open %@", titleComment), application->userVisibleName());
    return localized("Open the current app", titleComment);
}

std::string ActivateAppAction::description() const {
    return fmt::format("<ActivateAppAction \n\t app={} \n\t window={} \n\t waitTime={}>", optionalDescription(app()),
                       windowDescription(window()), waitTime());
}

std::shared_ptr<Action> ActivateAppAction::copy() const {
    auto step = std::make_shared<ActivateAppAction>(app(), window(), waitTime());
    step->setPreviouslySelectedApp(previouslySelectedApp());
    return step;
}

} // namespace quillory
