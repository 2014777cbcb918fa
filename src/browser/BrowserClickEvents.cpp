#include "browser/BrowserClickEvents.h"

#include "core/Text.h"
#include "elements/EventTexts.h"
#include "elements/Redaction.h"

namespace quillory {
namespace {

json::Result<BrowserElementHandlePtr> decodeHandle(const json::Value& value) {
    return BrowserElementHandle::fromJson(value);
}
json::Result<BrowserElementNeighborStructurePtr> decodeStructure(const json::Value& value) {
    return BrowserElementNeighborStructure::fromJson(value);
}
json::Result<std::vector<NeighboringBrowserElement>> decodeNeighbors(const json::Value& value) {
    return json::decodeArray(value, NeighboringBrowserElement::fromJson);
}

std::string textOrEmpty(const std::optional<std::string>& text) { return text.value_or(""); }

} // namespace

void BrowserClickEvent::readCommonFields(json::ObjectReader& r) {
    eventID = r.required<std::string>("eventID");
    browserName = r.required<std::string>("browserName");
    nodeName = r.required<std::string>("nodeName");
    textContent = r.required<std::string>("textContent");
    userVisibleTextContent = r.ifPresent<std::string>("userVisibleTextContent");
    ariaLabel = r.ifPresent<std::string>("ariaLabel");
    classList = r.required<std::vector<std::string>>("classList");
    identifyingNodeTypeString = r.ifPresent<std::string>("identifyingNodeTypeString");
    identifyingNodeHandle = r.ifPresent("identifyingNodeHandle", decodeHandle).value_or(nullptr);
    parentStructure = r.ifPresent("parentStructure", decodeStructure).value_or(nullptr);
    grandparentStructure = r.ifPresent("grandparentStructure", decodeStructure).value_or(nullptr);
    nodeAdditionTriggeringEventID = r.ifPresent<std::string>("nodeAdditionTriggeringEventID");
    pageAreaPortion = r.ifPresent<double>("pageAreaPortion");
    uniqueRole = r.ifPresent<std::string>("uniqueRole");
    uniqueClasses = r.required<std::vector<std::string>>("uniqueClasses");
    browserTabInfo = r.required("browserTabInfo", BrowserTabInfo::fromJson);
    siblingValues = r.ifPresent<std::vector<std::string>>("siblingValues");
    listAncestorNodeName = r.ifPresent<std::string>("listAncestorNodeName");
    listAncestorIdentifyingNodeTypeString = r.ifPresent<std::string>("listAncestorIdentifyingNodeTypeString");
    listAncestorIdentifyingNodeHandle = r.ifPresent("listAncestorIdentifyingNodeHandle", decodeHandle).value_or(nullptr);
    listAncestorParentStructure = r.ifPresent("listAncestorParentStructure", decodeStructure).value_or(nullptr);
    listAncestorGrandparentStructure =
        r.ifPresent("listAncestorGrandparentStructure", decodeStructure).value_or(nullptr);
    listAncestorNodeAdditionTriggeringEventID = r.ifPresent<std::string>("listAncestorNodeAdditionTriggeringEventID");
    listAncestorIndexPathToElement = r.ifPresent<std::vector<std::int64_t>>("listAncestorIndexPathToElement");
    neighboringElements = r.ifPresent("neighboringElements", decodeNeighbors);
    buttonNumber = r.required<std::uint32_t>("buttonNumber");
    clickNumberState = r.required<std::int64_t>("clickNumberState");
    pageRelativeLocation = r.ifPresent<Point>("pageRelativeLocation");
    windowRelativeLocation = r.required<Point>("windowRelativeLocation");
    windowSize = r.required<Size>("windowSize");
    screenRelativeLocation = r.required<Point>("screenRelativeLocation");
    offsetLocation = r.required<Point>("offsetLocation");
    activeModifiers = r.required<ModifierSet>("activeModifiers");
}

template <class Record, class ReadOwn>
RecordResult<Record> BrowserClickEvent::readRecord(const json::Value& value, SystemTime decodingStarted,
                                                   ReadOwn readOwn) {
    auto record = startRecord<Record>(decodingStarted);
    json::ObjectReader r(value);
    record->readCommonFields(r);
    readOwn(r, *record);
    return finishRecord(r, std::move(record));
}

EventProperties BrowserClickEvent::properties() const {
    const auto structureName = [](const BrowserElementNeighborStructurePtr& s) {
        return s ? s->nodeName : std::string("none");
    };
    EventProperties entries{
        {"eventID", eventID},
        {"nodeName", nodeName},
        {"numSiblingValues", std::to_string(siblingValues ? siblingValues->size() : 0)},
        {"textContentLength", std::to_string(text::graphemeCount(textContent))},
        {"ariaLabel", textOrNone(ariaLabel)},
        {"numClasses", std::to_string(classList.size())},
        {"identifyingNodeTypeString", textOrNone(identifyingNodeTypeString)},
        {"buttonNumber", std::to_string(buttonNumber)},
        {"clickNumberState", std::to_string(clickNumberState)},
        {"windowRelativeLocation", decimalDescription(windowRelativeLocation)},
        {"windowSize", decimalText(windowSize.width) + " x " + decimalText(windowSize.height)},
        {"screenRelativeLocation", decimalDescription(screenRelativeLocation)},
        {"offsetLocation", decimalDescription(offsetLocation)},
        {"activeModifiers", joinedRawValues(activeModifiers)},
        {"parentStructure", structureName(parentStructure)},
        {"grandparentStructure", structureName(grandparentStructure)},
        {"nodeAdditionTriggeringEventID", textOrEmpty(nodeAdditionTriggeringEventID)},
        {"pageAreaPortion", pageAreaPortion ? decimalText(*pageAreaPortion) : ""},
        {"userVisibleTextContent", textOrNone(userVisibleTextContent)},
    };
    browserTabInfo.appendProperties(entries);
    return entries;
}

json::Result<std::shared_ptr<BrowserClickStructuralNodeEvent>>
BrowserClickStructuralNodeEvent::fromJson(const json::Value& value, SystemTime decodingStarted) {
    return readRecord<BrowserClickStructuralNodeEvent>(value, decodingStarted,
                                                       [](json::ObjectReader&, BrowserClickStructuralNodeEvent&) {});
}

json::Result<std::shared_ptr<BrowserClickInputNodeEvent>>
BrowserClickInputNodeEvent::fromJson(const json::Value& value, SystemTime decodingStarted) {
    return readRecord<BrowserClickInputNodeEvent>(value, decodingStarted,
                                                  [](json::ObjectReader& r, BrowserClickInputNodeEvent& record) {
                                                      record.placeholder = r.ifPresent<std::string>("placeholder");
                                                      record.type = r.required<std::string>("type");
                                                      record.value = r.ifPresent<std::string>("value");
                                                      record.name = r.ifPresent<std::string>("name");
                                                  });
}

EventProperties BrowserClickInputNodeEvent::properties() const {
    auto entries = BrowserClickEvent::properties();
    entries.emplace_back("placeholder", textOrEmpty(placeholder));
    entries.emplace_back("type", type);
    // A form value is a secret in every log.
    entries.emplace_back("value", value ? redactedText(*value) : "");
    entries.emplace_back("name", textOrEmpty(name));
    return entries;
}

json::Result<std::shared_ptr<BrowserClickAnchorNodeEvent>>
BrowserClickAnchorNodeEvent::fromJson(const json::Value& value, SystemTime decodingStarted) {
    return readRecord<BrowserClickAnchorNodeEvent>(value, decodingStarted,
                                                   [](json::ObjectReader& r, BrowserClickAnchorNodeEvent& record) {
                                                       record.href = r.ifPresent<std::string>("href");
                                                   });
}

EventProperties BrowserClickAnchorNodeEvent::properties() const {
    auto entries = BrowserClickEvent::properties();
    entries.emplace_back("href", textOrEmpty(href));
    return entries;
}

json::Result<std::shared_ptr<BrowserClickEvent>> decodeBrowserClickEvent(const json::Value& value,
                                                                          SystemTime decodingStarted) {
    auto object = json::asObject(value);
    if (!object) return std::unexpected(object.error());
    auto nodeName = json::required<std::string>(**object, "nodeName");
    if (!nodeName) return std::unexpected(nodeName.error());
    if (*nodeName == "INPUT")
        return widenedRecord<BrowserClickEvent>(BrowserClickInputNodeEvent::fromJson(value, decodingStarted));
    if (*nodeName == "A")
        return widenedRecord<BrowserClickEvent>(BrowserClickAnchorNodeEvent::fromJson(value, decodingStarted));
    return widenedRecord<BrowserClickEvent>(BrowserClickStructuralNodeEvent::fromJson(value, decodingStarted));
}

} // namespace quillory
