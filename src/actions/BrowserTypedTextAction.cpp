#include "actions/BrowserTypedTextAction.h"

#include "actions/StepDescription.h"
#include "actions/UrlCodec.h"
#include "core/Localizer.h"
#include "core/Regex.h"
#include "model/Localized.h"

#include <fmt/format.h>

#include <optional>
#include <unordered_map>
#include <utility>

namespace quillory {
namespace {

const Regex& emailAddressPattern() {
    static const Regex pattern = *Regex::compile(R"(^\s*([^\s]+)@([^\s]+\.[^\s]+)\s*$)");
    return pattern;
}

using AddressParts = std::pair<std::string, std::string>;

std::optional<AddressParts> matchedAddressParts(std::string_view text) {
    auto match = emailAddressPattern().firstMatch(text);
    if (!match || match->groups.size() < 2 || !match->groups[0] || !match->groups[1]) return std::nullopt;
    return AddressParts{std::move(*match->groups[0]), std::move(*match->groups[1])};
}

// The name and the domain of the address the text is, or none when it is not one address. Matched once per
// distinct short text on each thread: a listing titles the same typed address in many steps.
std::optional<AddressParts> addressParts(const std::string& text) {
    constexpr std::size_t textsKept = 256, longestKept = 256;
    if (text.size() > longestKept) return matchedAddressParts(text);
    thread_local std::unordered_map<std::string, std::optional<AddressParts>> matched;
    if (auto found = matched.find(text); found != matched.end()) return found->second;
    if (matched.size() == textsKept) matched.clear();
    return matched.emplace(text, matchedAddressParts(text)).first->second;
}

} // namespace

BrowserTypedTextAction::BrowserTypedTextAction(ExtensionSupportedBrowser originatingBrowser, boost::urls::url tabURL,
                                               std::optional<boost::urls::url> favIconURL,
                                               std::vector<std::string> keyStrings, BrowserElementHandlePtr handle,
                                               std::uint64_t waitTime, std::shared_ptr<FixtureCounter> fixtures)
    : StepKindBase(waitTime, applicationOf(originatingBrowser)),
      TypedTextFields(*this, std::move(keyStrings)),
      originatingBrowser_(originatingBrowser),
      tabURL_(std::move(tabURL)),
      favIconURL_(std::move(favIconURL)),
      handle_(std::move(handle)),
      shouldUseFixtureData_(*this, false),
      fixtures_(std::move(fixtures)) {}

std::expected<std::shared_ptr<BrowserTypedTextAction>, json::JsonError>
BrowserTypedTextAction::fromJson(const boost::json::object& object, std::shared_ptr<FixtureCounter> fixtures) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto browser = r.required<ExtensionSupportedBrowser>("originatingBrowser");
    auto tabURL = r.required("tabURL", decodeUrl);
    auto favIconURL = r.lenient("favIconURL", decodeUrl);
    auto keyStrings = r.required<std::vector<std::string>>("keyStrings");
    auto handle = r.required("handle", BrowserElementHandle::fromJson);
    auto useFixtures = r.required<bool>("shouldUseFixtureData");
    auto waitTime = r.required<std::uint64_t>("waitTime");
    return r.finish([&] {
        auto step = std::make_shared<BrowserTypedTextAction>(browser, tabURL, favIconURL, keyStrings, handle, waitTime,
                                                             fixtures);
        step->restoreId(id);
        step->shouldUseFixtureData_.silentSet(useFixtures);
        // Not stored, so a read step has none.
        step->setPreviouslySelectedApp(std::nullopt);
        return step;
    });
}

boost::json::object BrowserTypedTextAction::toJson() const {
    return json::ObjectWriter()
        .add("id", id())
        .add("originatingBrowser", originatingBrowser_)
        .addValue("tabURL", encodeUrl(tabURL_))
        .addValue("favIconURL", encodeUrl(favIconURL_))
        .add("keyStrings", keyStrings())
        .addValue("handle", handle_ ? json::Value(handle_->toJson()) : json::Value(nullptr))
        .add("shouldUseFixtureData", shouldUseFixtureData())
        .add("waitTime", waitTime())
        .add("app", applicationOf(originatingBrowser_))
        .take();
}

std::int64_t BrowserTypedTextAction::nextFixtureID() const {
    return fixtures_ ? fixtures_->nextFixtureID(id()) : nextFixtureIDAfter(std::nullopt);
}

std::string BrowserTypedTextAction::resolvedText() const {
    auto text = joinedKeyStrings(keyStrings());
    if (!shouldUseFixtureData()) return text;
    const auto parts = addressParts(text);
    if (!parts) return text;
    return fmt::format("{}-{}@{}", parts->first, nextFixtureID(), parts->second);
}

void BrowserTypedTextAction::recordFixtureDataUse() {
    // The number advances with the switch on even for a text that is no address: every run is counted.
    if (!shouldUseFixtureData() || !fixtures_) return;
    fixtures_->recordFixtureID(id(), nextFixtureID());
}

std::string BrowserTypedTextAction::title() const {
    return Localizer::fill(localized("Type \"%@\""), resolvedText());
}

std::string BrowserTypedTextAction::description() const {
    return fmt::format("<BrowserTypedTextAction text={} waitTime={}>", redactedText(resolvedText()), waitTime());
}

std::shared_ptr<Action> BrowserTypedTextAction::copy() const {
    auto step = std::make_shared<BrowserTypedTextAction>(originatingBrowser_, tabURL_, favIconURL_, keyStrings(),
                                                         handle_ ? handle_->copy() : nullptr, waitTime(), fixtures_);
    step->setPreviouslySelectedApp(previouslySelectedApp());
    return step;
}

} // namespace quillory
