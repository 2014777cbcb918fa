#include "actions/MenuItemClickAction.h"

#include "actions/MenuPath.h"
#include "core/Localizer.h"
#include "elements/EventTexts.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {

MenuItemClickAction::MenuItemClickAction(std::vector<std::string> menuItemPath, std::uint32_t buttonNumber,
                                         std::int64_t clickNumberState, ModifierSet activeModifiers,
                                         std::uint64_t waitTime, std::optional<AccessibilityApp> app)
    : StepKindBase(waitTime),
      app_(std::move(app)),
      activeModifiers_(std::move(activeModifiers)),
      clickNumberState_(clickNumberState),
      buttonNumber_(buttonNumber),
      menuItemPath_(std::move(menuItemPath)) {}

json::Result<std::shared_ptr<MenuItemClickAction>> MenuItemClickAction::fromJson(const json::Object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto app = r.ifPresent<AccessibilityApp>("app");
    auto previous = r.ifPresent<AccessibilityApp>("previouslySelectedApp");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    auto activeModifiers = r.required<ModifierSet>("activeModifiers");
    auto heldModifiers = r.required<ModifierSet>("heldModifiers");
    auto clickNumberState = r.required<std::int64_t>("clickNumberState");
    auto buttonNumber = r.required<std::uint32_t>("buttonNumber");
    auto path = r.required<std::vector<std::string>>("menuItemPath");
    return r.finish([&] {
        auto step = std::make_shared<MenuItemClickAction>(std::move(path), buttonNumber, clickNumberState,
                                                          std::move(activeModifiers), waitTime, std::move(app));
        step->restoreId(id);
        step->setPreviouslySelectedApp(std::move(previous));
        step->setShouldAutomaticallyLaunchApp(launch);
        step->heldModifiers_ = std::move(heldModifiers);
        return step;
    });
}

json::Object MenuItemClickAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("waitTime", waitTime())
        .addIfPresent("app", app_)
        .addIfPresent("previouslySelectedApp", previouslySelectedApp())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .add("activeModifiers", activeModifiers_)
        .add("heldModifiers", heldModifiers_)
        .add("clickNumberState", clickNumberState_)
        .add("buttonNumber", buttonNumber_)
        .add("menuItemPath", menuItemPath_)
        .take();
}

std::shared_ptr<Action> MenuItemClickAction::copy() const {
    auto step = std::make_shared<MenuItemClickAction>(menuItemPath_, buttonNumber_, clickNumberState_,
                                                      activeModifiers_, waitTime(), app_);
    step->setPreviouslySelectedApp(previouslySelectedApp());
    return step;
}

std::string MenuItemClickAction::title() const {
    return Localizer::fill(localized("%@ %@ in the menu"), mouseButtonClickName(buttonNumber_),
                           joinedMenuPath(menuItemPath_));
}

std::string MenuItemClickAction::description() const {
    return fmt::format("<MenuItemClickAction \n\t path={} \n\t buttonNumber={} \n\t waitTime={}>",
                       joinedMenuPath(menuItemPath_), mouseButtonDescription(buttonNumber_), waitTime());
}

} // namespace quillory
