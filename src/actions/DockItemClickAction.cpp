#include "actions/DockItemClickAction.h"

#include "actions/MenuPath.h"
#include "core/Localizer.h"
#include "model/ActionBase.h"
#include "model/Localized.h"

namespace quillory {
namespace {

// ["Finder", "Downloads"]
std::string quotedList(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        out += "\"" + texts[i] + "\"";
    }
    return out + "]";
}

} // namespace

DockItemClickAction::DockItemClickAction() : ActionBase(0, dockApplication()) {}

json::Result<std::shared_ptr<DockItemClickAction>> DockItemClickAction::fromJson(const json::Object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto path = r.required<std::vector<std::string>>("dockItemPath");
    auto bundleIdentifier = r.ifPresent<std::string>("appBundleIdentifier");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto previous = r.ifPresent<AccessibilityApp>("previouslySelectedApp");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    return r.finish([&] {
        auto step = std::make_shared<DockItemClickAction>();
        step->restoreId(id);
        step->dockItemPath_ = std::move(path);
        step->appBundleIdentifier_ = std::move(bundleIdentifier);
        step->waitTime_ = waitTime;
        // The Dock default of a new step does not survive a record without the key.
        step->setPreviouslySelectedApp(std::move(previous));
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

json::Object DockItemClickAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("dockItemPath", dockItemPath_)
        .addIfPresent("appBundleIdentifier", appBundleIdentifier_)
        .add("waitTime", waitTime())
        .addIfPresent("previouslySelectedApp", previouslySelectedApp())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .take();
}

std::shared_ptr<Action> DockItemClickAction::copy() const {
    auto step = std::make_shared<DockItemClickAction>();
    step->dockItemPath_ = dockItemPath_;
    step->appBundleIdentifier_ = appBundleIdentifier_;
    step->waitTime_ = waitTime();
    return step;
}

std::string DockItemClickAction::title() const {
    return Localizer::fill(localized("Click on %@ in the Dock"), joinedMenuPath(dockItemPath_));
}

std::string DockItemClickAction::description() const {
    return "<DockItemClickAction path=" + quotedList(dockItemPath_) +
           " appBundleIdentifier=" + appBundleIdentifier_.value_or("none") + " waitTime=" + std::to_string(waitTime()) +
           ">";
}

} // namespace quillory
