#include "actions/PasteAction.h"

#include "actions/StepDescription.h"
#include "model/Localized.h"

#include <fmt/format.h>

#include <array>

namespace quillory {
namespace {
constexpr std::array<std::string_view, 2> strategyNames{"pasteCurrentClipboard", "pasteText"};
} // namespace

std::string_view rawValue(PasteStrategy strategy) { return enumName(strategyNames, strategy); }
std::optional<PasteStrategy> pasteStrategyFromRawValue(std::string_view raw) {
    return enumFromName<PasteStrategy>(strategyNames, raw);
}

PasteAction::PasteAction(std::optional<AccessibilityApp> app, std::uint64_t waitTime, std::string pastedText,
                         PasteStrategy pasteStrategy)
    : StepKindBase(waitTime),
      app_(*this, std::move(app)),
      pastedText_(*this, std::move(pastedText)),
      pasteStrategy_(*this, pasteStrategy) {}

std::expected<std::shared_ptr<PasteAction>, json::JsonError> PasteAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto app = r.lenient<AccessibilityApp>("app");
    auto previous = r.lenient<AccessibilityApp>("previouslySelectedApp");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    auto text = r.required<std::string>("pastedText");
    auto strategy = r.required<PasteStrategy>("pasteStrategy");
    return r.finish([&] {
        auto step = std::make_shared<PasteAction>(app, waitTime, text, strategy);
        step->restoreId(id);
        step->setPreviouslySelectedApp(previous);
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

boost::json::object PasteAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("waitTime", waitTime())
        .addOrNull("app", app())
        .addOrNull("previouslySelectedApp", previouslySelectedApp())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .add("pastedText", pastedText())
        .add("pasteStrategy", pasteStrategy())
        .take();
}

std::string PasteAction::title() const {
    auto title = localized("Paste");
    if (pasteStrategy() == PasteStrategy::pasteText) title += " " + pastedText();
    return title;
}

std::string PasteAction::description() const {
    return fmt::format("<PasteAction \n\t app={} \n\t waitTime={} \n\t pastedText={} \n\t pasteStrategy={}>",
                       optionalDescription(app()), waitTime(), redactedText(pastedText()), rawValue(pasteStrategy()));
}

std::shared_ptr<Action> PasteAction::copy() const {
    auto step = std::make_shared<PasteAction>(app(), waitTime(), pastedText(), pasteStrategy());
    step->setPreviouslySelectedApp(previouslySelectedApp());
    return step;
}

} // namespace quillory
