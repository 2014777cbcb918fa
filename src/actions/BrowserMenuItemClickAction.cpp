#include "actions/BrowserMenuItemClickAction.h"

#include "actions/MenuPath.h"
#include "core/Localizer.h"
#include "model/ActionBase.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {

BrowserMenuItemClickAction::BrowserMenuItemClickAction() : ActionBase(0) {}

json::Result<std::shared_ptr<BrowserMenuItemClickAction>> BrowserMenuItemClickAction::fromJson(
    const json::Object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto browser = r.required<ExtensionSupportedBrowser>("originatingBrowser");
    auto path = r.required<std::vector<std::string>>("menuItemPath");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto previous = r.ifPresent<AccessibilityApp>("previouslySelectedApp");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    return r.finish([&] {
        auto step = std::make_shared<BrowserMenuItemClickAction>();
        step->restoreId(id);
        step->originatingBrowser_ = browser;
        step->menuItemPath_ = std::move(path);
        step->waitTime_ = waitTime;
        step->setPreviouslySelectedApp(std::move(previous));
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

json::Object BrowserMenuItemClickAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("originatingBrowser", originatingBrowser_)
        .add("menuItemPath", menuItemPath_)
        .add("waitTime", waitTime())
        .addIfPresent("previouslySelectedApp", previouslySelectedApp())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .take();
}

std::shared_ptr<Action> BrowserMenuItemClickAction::copy() const {
    auto step = std::make_shared<BrowserMenuItemClickAction>();
    step->originatingBrowser_ = originatingBrowser_;
    step->menuItemPath_ = menuItemPath_;
    step->waitTime_ = waitTime();
    return step;
}

std::string BrowserMenuItemClickAction::title() const {
    return Localizer::fill(localized("Click \"%@\" in the menu"), joinedMenuPath(menuItemPath_));
}

std::string BrowserMenuItemClickAction::description() const {
    return fmt::format("<BrowserMenuItemClickAction \n\t path='{}' \n\t waitTime={}>", joinedMenuPath(menuItemPath_),
                       waitTime());
}

} // namespace quillory
