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

// The keys of each record beyond the shared ones.
template <class Reader> void readOwnFields(Reader&, BrowserClickStructuralNodeEvent&) {}
template <class Reader> void readOwnFields(Reader& r, BrowserClickInputNodeEvent& record) {
    record.placeholder = r.template ifPresent<std::string>("placeholder");
    record.type = r.template required<std::string>("type");
    record.value = r.template ifPresent<std::string>("value");
    record.name = r.template ifPresent<std::string>("name");
}
template <class Reader> void readOwnFields(Reader& r, BrowserClickAnchorNodeEvent& record) {
    record.href = r.template ifPresent<std::string>("href");
}

// The record "nodeName" selects, once that key is known to hold a text.
template <class Reader>
json::Result<std::shared_ptr<BrowserClickEvent>> readSelectedRecord(std::string_view nodeName, Reader& r,
                                                                     SystemTime decodingStarted) {
    if (nodeName == "INPUT")
        return widenedRecord<BrowserClickEvent>(
            BrowserClickEvent::readRecord<BrowserClickInputNodeEvent>(r, decodingStarted));
    if (nodeName == "A")
        return widenedRecord<BrowserClickEvent>(
            BrowserClickEvent::readRecord<BrowserClickAnchorNodeEvent>(r, decodingStarted));
    return widenedRecord<BrowserClickEvent>(
        BrowserClickEvent::readRecord<BrowserClickStructuralNodeEvent>(r, decodingStarted));
}

} // namespace

template <class Reader> void BrowserClickEvent::readCommonFields(Reader& r) {
    eventID = r.template required<std::string>("eventID");
    browserName = r.template required<std::string>("browserName");
    nodeName = r.template required<std::string>("nodeName");
    textContent = r.template required<std::string>("textContent");
    userVisibleTextContent = r.template ifPresent<std::string>("userVisibleTextContent");
    ariaLabel = r.template ifPresent<std::string>("ariaLabel");
    classList = r.template required<std::vector<std::string>>("classList");
    identifyingNodeTypeString = r.template ifPresent<std::string>("identifyingNodeTypeString");
    identifyingNodeHandle = r.ifPresent("identifyingNodeHandle", decodeHandle).value_or(nullptr);
    parentStructure = r.ifPresent("parentStructure", decodeStructure).value_or(nullptr);
    grandparentStructure = r.ifPresent("grandparentStructure", decodeStructure).value_or(nullptr);
    nodeAdditionTriggeringEventID = r.template ifPresent<std::string>("nodeAdditionTriggeringEventID");
    pageAreaPortion = r.template ifPresent<double>("pageAreaPortion");
    uniqueRole = r.template ifPresent<std::string>("uniqueRole");
    uniqueClasses = r.template required<std::vector<std::string>>("uniqueClasses");
    browserTabInfo = r.required("browserTabInfo", BrowserTabInfo::fromJson);
    siblingValues = r.template ifPresent<std::vector<std::string>>("siblingValues");
    listAncestorNodeName = r.template ifPresent<std::string>("listAncestorNodeName");
    listAncestorIdentifyingNodeTypeString = r.template ifPresent<std::string>("listAncestorIdentifyingNodeTypeString");
    listAncestorIdentifyingNodeHandle = r.ifPresent("listAncestorIdentifyingNodeHandle", decodeHandle).value_or(nullptr);
    listAncestorParentStructure = r.ifPresent("listAncestorParentStructure", decodeStructure).value_or(nullptr);
    listAncestorGrandparentStructure =
        r.ifPresent("listAncestorGrandparentStructure", decodeStructure).value_or(nullptr);
    listAncestorNodeAdditionTriggeringEventID = r.template ifPresent<std::string>("listAncestorNodeAdditionTriggeringEventID");
    listAncestorIndexPathToElement = r.template ifPresent<std::vector<std::int64_t>>("listAncestorIndexPathToElement");
    neighboringElements = r.ifPresent("neighboringElements", decodeNeighbors);
    buttonNumber = r.template required<std::uint32_t>("buttonNumber");
    clickNumberState = r.template required<std::int64_t>("clickNumberState");
    pageRelativeLocation = r.template ifPresent<Point>("pageRelativeLocation");
    windowRelativeLocation = r.template required<Point>("windowRelativeLocation");
    windowSize = r.template required<Size>("windowSize");
    screenRelativeLocation = r.template required<Point>("screenRelativeLocation");
    offsetLocation = r.template required<Point>("offsetLocation");
    activeModifiers = r.template required<ModifierSet>("activeModifiers");
}

template <class Record, class Reader>
RecordResult<Record> BrowserClickEvent::readRecord(Reader& r, SystemTime decodingStarted) {
    auto record = startRecord<Record>(decodingStarted);
    record->readCommonFields(r);
    readOwnFields(r, *record);
    return r.finish([&] { return std::move(record); });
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
    json::ObjectReader r(value);
    return readRecord<BrowserClickStructuralNodeEvent>(r, decodingStarted);
}

json::Result<std::shared_ptr<BrowserClickInputNodeEvent>>
BrowserClickInputNodeEvent::fromJson(const json::Value& value, SystemTime decodingStarted) {
    json::ObjectReader r(value);
    return readRecord<BrowserClickInputNodeEvent>(r, decodingStarted);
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
    json::ObjectReader r(value);
    return readRecord<BrowserClickAnchorNodeEvent>(r, decodingStarted);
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
    json::ObjectReader r(value);
    return readSelectedRecord(*nodeName, r, decodingStarted);
}

json::Result<std::shared_ptr<BrowserClickEvent>> decodeBrowserClickEvent(BrowserClickFields& fields,
                                                                          SystemTime decodingStarted) {
    const std::string* nodeName = fields.text("nodeName");
    if (nodeName == nullptr) {
        // Missing or no text: the reader keeps the same failure a parsed object gives.
        (void)fields.required<std::string>("nodeName");
        return std::unexpected(fields.finish([] { return 0; }).error());
    }
    const std::string selected = *nodeName;
    return readSelectedRecord(selected, fields, decodingStarted);
}

} // namespace quillory
