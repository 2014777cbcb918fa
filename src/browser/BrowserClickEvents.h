#pragma once

#include "browser/BrowserEvent.h"
#include "core/Geometry.h"
#include "elements/BrowserElementHandle.h"
#include "elements/NeighboringBrowserElement.h"
#include "model/Modifier.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// A click in a web page: the clicked element as the extension described it, and how and where it was clicked.
// The three records differ only by the fields of an INPUT and an A element.
class BrowserClickEvent : public BrowserInteractionEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserClickEvent);
    BrowserClickEvent() { addEventClass(eventClass); }

    std::string nodeName;
    std::string textContent;
    std::optional<std::string> userVisibleTextContent;
    std::optional<std::string> ariaLabel;
    std::vector<std::string> classList;
    std::optional<std::string> identifyingNodeTypeString;
    BrowserElementHandlePtr identifyingNodeHandle;
    BrowserElementNeighborStructurePtr parentStructure;
    BrowserElementNeighborStructurePtr grandparentStructure;
    std::optional<std::string> nodeAdditionTriggeringEventID;
    std::optional<double> pageAreaPortion;
    std::optional<std::string> uniqueRole;
    std::vector<std::string> uniqueClasses;
    std::optional<std::vector<std::string>> siblingValues;
    std::optional<std::string> listAncestorNodeName;
    std::optional<std::string> listAncestorIdentifyingNodeTypeString;
    BrowserElementHandlePtr listAncestorIdentifyingNodeHandle;
    BrowserElementNeighborStructurePtr listAncestorParentStructure;
    BrowserElementNeighborStructurePtr listAncestorGrandparentStructure;
    std::optional<std::string> listAncestorNodeAdditionTriggeringEventID;
    std::optional<std::vector<std::int64_t>> listAncestorIndexPathToElement;
    std::optional<std::vector<NeighboringBrowserElement>> neighboringElements;
    std::uint32_t buttonNumber = 0;
    std::int64_t clickNumberState = 1;
    std::optional<Point> pageRelativeLocation;
    Point windowRelativeLocation;
    Size windowSize;
    Point screenRelativeLocation;
    Point offsetLocation;
    ModifierSet activeModifiers;

    EventProperties properties() const override;

protected:
    // Reads the fields shared by the three records, then hands the reader to `readOwn` for the record's own keys.
    template <class Record, class ReadOwn>
    static RecordResult<Record> readRecord(const json::Value& value, SystemTime decodingStarted, ReadOwn readOwn);

private:
    // The first failure stays in the reader.
    void readCommonFields(json::ObjectReader& r);
};

class BrowserClickStructuralNodeEvent final : public BrowserClickEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserClickStructuralNodeEvent);
    BrowserClickStructuralNodeEvent() { addEventClass(eventClass); }

    static json::Result<std::shared_ptr<BrowserClickStructuralNodeEvent>> fromJson(const json::Value& value,
                                                                                   SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserClickStructuralNodeEvent"; }
};

class BrowserClickInputNodeEvent final : public BrowserClickEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserClickInputNodeEvent);
    BrowserClickInputNodeEvent() { addEventClass(eventClass); }

    std::optional<std::string> placeholder;
    std::string type;
    std::optional<std::string> value;
    std::optional<std::string> name;

    static json::Result<std::shared_ptr<BrowserClickInputNodeEvent>> fromJson(const json::Value& value,
                                                                              SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserClickInputNodeEvent"; }
    EventProperties properties() const override;
};

class BrowserClickAnchorNodeEvent final : public BrowserClickEvent {
public:
    static constexpr EventClasses eventClass = eventClassBit(EventClass::browserClickAnchorNodeEvent);
    BrowserClickAnchorNodeEvent() { addEventClass(eventClass); }

    std::optional<std::string> href;

    static json::Result<std::shared_ptr<BrowserClickAnchorNodeEvent>> fromJson(const json::Value& value,
                                                                               SystemTime decodingStarted);
    std::string typeName() const override { return "BrowserClickAnchorNodeEvent"; }
    EventProperties properties() const override;
};

// The record that "nodeName" selects: "INPUT", "A" or any other tag, compared exactly.
json::Result<std::shared_ptr<BrowserClickEvent>> decodeBrowserClickEvent(const json::Value& value,
                                                                          SystemTime decodingStarted);

} // namespace quillory
