#include "actions/KeystrokeActions.h"

#include "actions/StepDescription.h"
#include "actions/UrlCodec.h"
#include "core/Text.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {
namespace {

// "Press " + the modifier symbols + the key's name, written by `nameCase`.
template <class NameCase> std::string pressTitle(KeyboardKey key, const ModifierSet& modifiers, NameCase nameCase) {
    std::string title = localized("Press ");
    if (!modifiers.empty()) title += displayString(key, modifiers);
    title += nameCase(displayName(key, false));
    return title;
}

} // namespace

// --- SystemKeystrokeAction -------------------------------------------------------------------------

SystemKeystrokeAction::SystemKeystrokeAction(KeyboardKey key, ModifierSet activeModifiers, ModifierSet heldModifiers,
                                             std::uint64_t waitTime, std::optional<AccessibilityApp> app,
                                             std::optional<AccessibilityApp> previouslySelectedApp)
    : ActionBase(waitTime, std::move(previouslySelectedApp)),
      key_(*this, key),
      activeModifiers_(*this, std::move(activeModifiers)),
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

// --- BrowserKeystrokeAction ------------------------------------------------------------------------

BrowserKeystrokeAction::BrowserKeystrokeAction(ExtensionSupportedBrowser originatingBrowser, boost::urls::url tabURL,
                                               std::optional<boost::urls::url> favIconURL, KeyboardKey key,
                                               ModifierSet activeModifiers, BrowserElementHandlePtr handle,
                                               std::uint64_t waitTime)
    : ActionBase(waitTime, applicationOf(originatingBrowser)),
      originatingBrowser_(originatingBrowser),
      tabURL_(std::move(tabURL)),
      favIconURL_(std::move(favIconURL)),
      key_(*this, key),
      activeModifiers_(*this, std::move(activeModifiers)),
      handle_(std::move(handle)) {}

std::expected<std::shared_ptr<BrowserKeystrokeAction>, json::JsonError>
BrowserKeystrokeAction::fromJson(const boost::json::object& object) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto browser = r.required<ExtensionSupportedBrowser>("originatingBrowser");
    auto tabURL = r.required("tabURL", decodeUrl);
    auto favIconURL = r.lenient("favIconURL", decodeUrl);
    auto key = r.required<KeyboardKey>("key");
    auto active = r.required<ModifierSet>("activeModifiers");
    auto handle = r.required("handle", BrowserElementHandle::fromJson);
    auto waitTime = r.required<std::uint64_t>("waitTime");
    return r.finish([&] {
        auto step = std::make_shared<BrowserKeystrokeAction>(browser, tabURL, favIconURL, key, active, handle, waitTime);
        step->restoreId(id);
        // Neither is stored, so a read step has the defaults.
        step->setPreviouslySelectedApp(std::nullopt);
        return step;
    });
}

boost::json::object BrowserKeystrokeAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("originatingBrowser", originatingBrowser_)
        .addValue("tabURL", encodeUrl(tabURL_))
        .addValue("favIconURL", encodeUrl(favIconURL_))
        .add("key", key())
        .add("activeModifiers", activeModifiers_.get())
        .addValue("handle", handle_ ? json::Value(handle_->toJson()) : json::Value(nullptr))
        .add("waitTime", waitTime())
        .take();
}

std::string BrowserKeystrokeAction::title() const {
    return pressTitle(key(), activeModifiers(), [](std::string_view name) { return text::uppercased(name); });
}

std::string BrowserKeystrokeAction::description() const {
    return fmt::format("<BrowserKeystrokeAction \n\t activeModifiers={} \n\t key={} \n\t waitTime={}>",
                       joinedRawValues(activeModifiers()), redactedKeyName(key()), waitTime());
}

std::shared_ptr<Action> BrowserKeystrokeAction::copy() const {
    return std::make_shared<BrowserKeystrokeAction>(originatingBrowser_, tabURL_, favIconURL_, key(), activeModifiers(),
                                                    handle_ ? handle_->copy() : nullptr, waitTime());
}

} // namespace quillory
