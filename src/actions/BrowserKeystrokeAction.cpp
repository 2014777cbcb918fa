#include "actions/BrowserKeystrokeAction.h"

#include "actions/StepDescription.h"
#include "actions/UrlCodec.h"
#include "core/Text.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {
BrowserKeystrokeAction::BrowserKeystrokeAction(ExtensionSupportedBrowser originatingBrowser, boost::urls::url tabURL,
                                               std::optional<boost::urls::url> favIconURL, KeyboardKey key,
                                               ModifierSet activeModifiers, BrowserElementHandlePtr handle,
                                               std::uint64_t waitTime)
    : StepKindBase(waitTime, applicationOf(originatingBrowser)),
      KeystrokeFields(*this, key, std::move(activeModifiers)),
      originatingBrowser_(originatingBrowser),
      tabURL_(std::move(tabURL)),
      favIconURL_(std::move(favIconURL)),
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
