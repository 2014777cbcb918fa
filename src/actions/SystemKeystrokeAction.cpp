#include "actions/SystemKeystrokeAction.h"

#include "actions/StepDescription.h"
#include "actions/UrlCodec.h"
#include "core/Text.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {
SystemKeystrokeAction::SystemKeystrokeAction(KeyboardKey key, ModifierSet activeModifiers, ModifierSet heldModifiers,
                                             std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                                             std::optional<AccessibilityApp> previouslySelectedApp)
    : StepKindBase(waitTime, std::move(previouslySelectedApp)),
      KeystrokeFields(*this, key, std::move(activeModifiers)),
      heldModifiers_(*this, std::move(heldModifiers)),
      app_(std::move(app)) {}

std::expected<std::shared_ptr<SystemKeystrokeAction>, json::JsonError>
SystemKeystrokeAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto key = r.required<KeyboardKey>("key");
    auto active = r.required<ModifierSet>("activeModifiers");
    auto held = r.required<ModifierSet>("heldModifiers");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto app = r.lenient<AccessibilityApp>("app");
    auto previous = r.lenient<AccessibilityApp>("previouslySelectedApp");
    auto launch = r.required<bool>("shouldAutomaticallyLaunchApp");
    return r.finish([&] {
        auto step = std::make_shared<SystemKeystrokeAction>(key, active, held, waitTime, app, previous);
        step->restoreId(id);
        step->setShouldAutomaticallyLaunchApp(launch);
        return step;
    });
}

boost::json::object SystemKeystrokeAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("key", key())
        .add("activeModifiers", activeModifiers_.get())
        .add("heldModifiers", heldModifiers_.get())
        .add("waitTime", waitTime())
        .addOrNull("app", app_)
        .addOrNull("previouslySelectedApp", previouslySelectedApp())
        .add("shouldAutomaticallyLaunchApp", shouldAutomaticallyLaunchApp())
        .take();
}

std::string SystemKeystrokeAction::title() const { return pressTitle(key(), activeModifiers(), capitalizedWords); }

std::string SystemKeystrokeAction::description() const {
    return fmt::format("<SystemKeystrokeAction \n\t activeModifiers={} \n\t heldModifiers={} \n\t key={} \n\t waitTime={}>",
                       joinedRawValues(activeModifiers()), joinedRawValues(heldModifiers()), redactedKeyName(key()),
                       waitTime());
}

std::shared_ptr<Action> SystemKeystrokeAction::copy() const {
    return std::make_shared<SystemKeystrokeAction>(key(), activeModifiers(), heldModifiers(), waitTime(), app_,
                                                   previouslySelectedApp());
}

} // namespace quillory
