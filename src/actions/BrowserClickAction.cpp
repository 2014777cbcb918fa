#include "actions/BrowserClickAction.h"

#include "actions/UrlCodec.h"
#include "core/Localizer.h"
#include "core/Text.h"
#include "elements/EventTexts.h"
#include "elements/ListElementIdentifier.h"
#include "model/Localized.h"

#include <fmt/format.h>

namespace quillory {
namespace {

json::Value encodeHandle(const BrowserElementHandlePtr& handle) {
    return handle ? json::Value(handle->toJson()) : json::Value(nullptr);
}

// The first line only, or every line, of the element's quoted description, without white space at its ends.
std::string trimmedElementDescription(const BrowserElementHandlePtr& handle, bool firstLineOnly) {
    return handle ? text::trimmed(handle->elementDescription(true, firstLineOnly)) : std::string();
}

} // namespace

std::string userVisibleClickTypeDescription(const ClickAction& click) {
    std::string out;
    switch (const std::int64_t count = click.clickNumberState()) {
    case 1: break;
    case 2: out = localized("double ", "Click type"); break;
    case 3: out = localized("triple ", "Click type"); break;
    default: out = std::to_string(count) + "x "; break;
    }
    if (const ModifierSet modifiers = click.activeModifiers(); !modifiers.empty())
        out += displayWords(std::nullopt, modifiers) + "+";
    return out + mouseButtonClickName(click.buttonNumber());
}

BrowserClickAction::BrowserClickAction(ExtensionSupportedBrowser originatingBrowser, boost::urls::url tabURL,
                                       std::optional<boost::urls::url> favIconURL, BrowserElementHandlePtr handle,
                                       std::uint32_t buttonNumber, std::int64_t clickNumberState,
                                       ModifierSet activeModifiers, std::uint64_t waitTime, Point offsetLocation,
                                       BrowserElementHandlePtr listAncestorHandle,
                                       std::optional<std::vector<std::int64_t>> listAncestorIndexPathToElement,
                                       std::optional<Point> pageRelativeLocation, Point windowRelativeLocation,
                                       Size windowSize, Point screenRelativeLocation,
                                       std::optional<std::vector<std::string>> siblingValues,
                                       BrowserClickTargetStrategy browserClickTargetStrategy,
                                       std::optional<std::vector<NeighboringBrowserElement>> neighboringElements,
                                       std::shared_ptr<const LocaleSettings> locale)
    : StepKindBase(waitTime),
      originatingBrowser_(originatingBrowser),
      tabURL_(std::move(tabURL)),
      favIconURL_(std::move(favIconURL)),
      handle_(std::move(handle)),
      offsetLocation_(offsetLocation),
      browserClickTargetStrategy_(*this, std::move(browserClickTargetStrategy)),
      listAncestorHandle_(std::move(listAncestorHandle)),
      listAncestorIndexPathToElement_(std::move(listAncestorIndexPathToElement)),
      listElementIdentifier_(*this, ListElementIdentifier::first()),
      neighboringElements_(std::move(neighboringElements)),
      pageRelativeLocation_(pageRelativeLocation),
      windowRelativeLocation_(windowRelativeLocation),
      windowSize_(windowSize),
      screenRelativeLocation_(screenRelativeLocation),
      siblingValues_(std::move(siblingValues)),
      buttonNumber_(buttonNumber),
      clickNumberState_(clickNumberState),
      activeModifiers_(std::move(activeModifiers)),
      locale_(std::move(locale)) {}

json::Result<std::shared_ptr<BrowserClickAction>> BrowserClickAction::fromJson(
    const json::Object& object, const ActionRegistry& registry, std::shared_ptr<const LocaleSettings> locale) {
    json::ObjectReader r(object);
    auto id = r.required<Uuid>("id");
    auto browser = r.required<ExtensionSupportedBrowser>("originatingBrowser");
    auto tabURL = r.required("tabURL", decodeUrl);
    auto favIconURL = r.lenient("favIconURL", decodeUrl);
    auto waitTime = r.required<std::uint64_t>("waitTime");
    auto buttonNumber = r.required<std::uint32_t>("buttonNumber");
    auto clickNumberState = r.required<std::int64_t>("clickNumberState");
    auto handle = r.required("handle", BrowserElementHandle::fromJson);
    auto activeModifiers = r.required<ModifierSet>("activeModifiers");
    auto offsetLocation = r.required<Point>("offsetLocation");
    auto strategy = r.required<BrowserClickTargetStrategy>("browserClickTargetStrategy");
    auto listAncestorHandle = r.lenient("listAncestorHandle", BrowserElementHandle::fromJson);
    auto indexPath = r.lenient<std::vector<std::int64_t>>("listAncestorIndexPathToElement");
    auto listIdentifier = r.required<ListElementIdentifier>("listElementIdentifier");
    auto neighbors = r.lenient<std::vector<NeighboringBrowserElement>>("neighboringElements");
    auto pagePoint = r.lenient<Point>("pageRelativeLocation");
    auto windowPoint = r.required<Point>("windowRelativeLocation");
    auto windowSize = r.required<Size>("windowSize");
    auto screenPoint = r.required<Point>("screenRelativeLocation");
    auto iteration = readIterationKeys(r, registry);
    return r.finish([&] {
        auto step = std::make_shared<BrowserClickAction>(
            browser, std::move(tabURL), std::move(favIconURL), std::move(handle), buttonNumber, clickNumberState,
            std::move(activeModifiers), waitTime, offsetLocation, listAncestorHandle.value_or(nullptr),
            std::move(indexPath), pagePoint, windowPoint, windowSize, screenPoint,
            std::move(iteration.siblingValues), std::move(strategy), std::move(neighbors), std::move(locale));
        step->restoreId(id);
        step->listElementIdentifier_.silentSet(std::move(listIdentifier));
        step->restoreIteration(std::move(iteration));
        return step;
    });
}

json::Object BrowserClickAction::toJson() const {
    json::Value neighbors(nullptr);
    if (neighboringElements_)
        neighbors = json::encodeArray(*neighboringElements_,
                                      [](const NeighboringBrowserElement& n) { return json::Value(n.toJson()); });
    json::ObjectWriter w;
    w.add("id", id())
        .add("originatingBrowser", originatingBrowser_)
        .addValue("tabURL", encodeUrl(tabURL_))
        .addValue("favIconURL", encodeUrl(favIconURL_))
        .add("waitTime", waitTime())
        .add("buttonNumber", buttonNumber_)
        .add("clickNumberState", clickNumberState_)
        .addValue("handle", encodeHandle(handle_))
        .add("activeModifiers", activeModifiers_)
        .add("offsetLocation", offsetLocation_)
        .addValue("browserClickTargetStrategy", json::Value(browserClickTargetStrategy().toJson()))
        .addValue("listAncestorHandle", encodeHandle(listAncestorHandle_))
        .addOrNull("listAncestorIndexPathToElement", listAncestorIndexPathToElement_)
        .addValue("listElementIdentifier", json::Value(listElementIdentifier().toJson()))
        .addValue("neighboringElements", std::move(neighbors))
        .addOrNull("pageRelativeLocation", pageRelativeLocation_)
        .add("windowRelativeLocation", windowRelativeLocation_)
        .add("windowSize", windowSize_)
        .add("screenRelativeLocation", screenRelativeLocation_);
    addIterationKeys(w, siblingValues_);
    return w.take();
}

std::shared_ptr<Action> BrowserClickAction::copy() const {
    auto step = std::make_shared<BrowserClickAction>(
        originatingBrowser_, tabURL_, favIconURL_, handle_ ? handle_->copy() : nullptr, buttonNumber_,
        clickNumberState_, activeModifiers_, waitTime(), offsetLocation_,
        listAncestorHandle_ ? listAncestorHandle_->copy() : nullptr, listAncestorIndexPathToElement_,
        pageRelativeLocation_, windowRelativeLocation_, windowSize_, screenRelativeLocation_, siblingValues_,
        browserClickTargetStrategy(), neighboringElements_, locale_);
    step->setPreviouslySelectedApp(previouslySelectedApp());
    // A copy of a list click still means the same item of the list.
    step->listElementIdentifier_.silentSet(listElementIdentifier());
    return step;
}

const LocaleSettings& BrowserClickAction::locale() const {
    static const LocaleSettings processLocale;
    return locale_ ? *locale_ : processLocale;
}

std::string BrowserClickAction::userVisibleClickTargetDescription() const {
    const BrowserClickTargetStrategy& strategy = browserClickTargetStrategy();
    if (strategy.is<BrowserClickTargetStrategy::Element>()) return trimmedElementDescription(handle_, true);
    if (strategy.is<BrowserClickTargetStrategy::ElementFullText>()) return trimmedElementDescription(handle_, false);
    if (strategy.is<BrowserClickTargetStrategy::ToggleableWordElement>())
        return handle_ ? handle_->toggleableWordDescription().value_or(std::string()) : std::string();
    if (strategy.is<BrowserClickTargetStrategy::ListElement>())
        return Localizer::fill(localized("the %@ item in the list"),
                               listElementIdentifier().userVisibleDescription(locale()));
    const std::optional<std::string> noun =
        handle_ ? BrowserElementHandle::elementNoun(handle_->nodeName()) : std::nullopt;
    return "the " + noun.value_or("text") + " " + strategy.neighbor()->relativePositionDescription();
}

std::string BrowserClickAction::title() const {
    return userVisibleClickTypeDescription(*this) + " " + userVisibleClickTargetDescription();
}

bool BrowserClickAction::hasDistinctFullTextDescription() const {
    return trimmedElementDescription(handle_, true) != trimmedElementDescription(handle_, false);
}

bool BrowserClickAction::isTargetingFirstListItem() const {
    return browserClickTargetStrategy().is<BrowserClickTargetStrategy::ListElement>() &&
           listElementIdentifier().is<ListElementIdentifier::First>();
}

bool BrowserClickAction::isTargetingLastListItem() const {
    return browserClickTargetStrategy().is<BrowserClickTargetStrategy::ListElement>() &&
           listElementIdentifier().is<ListElementIdentifier::Last>();
}

std::string BrowserClickAction::description() const {
    return fmt::format("<BrowserClickAction \n\t waitTime={} \n\t numSiblingValues={} \n\t handle={} \n\t "
                       "activeModifiers={}>",
                       waitTime(), siblingValues_ ? siblingValues_->size() : 0, "quillory::BrowserElementHandle",
                       displayString(std::nullopt, activeModifiers_));
}

} // namespace quillory
