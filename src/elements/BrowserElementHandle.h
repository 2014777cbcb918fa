#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Json.h"
#include "core/Uuid.h"
#include "elements/ElementHandle.h"
#include "elements/IdentifyingNodeType.h"

namespace quillory {

class BrowserElementNeighborStructure;
using BrowserElementNeighborStructurePtr = std::shared_ptr<const BrowserElementNeighborStructure>;

// A node of the small document tree around a web element's parent or grandparent.
class BrowserElementNeighborStructure {
public:
    BrowserElementNeighborStructure(std::string nodeName, std::optional<std::string> textContent, bool isTarget,
                                    std::optional<std::string> ariaLabel,
                                    std::optional<std::vector<BrowserElementNeighborStructurePtr>> children);

    const std::string nodeName;
    const std::optional<std::string> textContent;
    const bool isTarget;
    const std::optional<std::string> ariaLabel;
    const std::optional<std::vector<BrowserElementNeighborStructurePtr>> children;

    json::Object toJson() const;
    static json::Result<BrowserElementNeighborStructurePtr> fromJson(const json::Value& v);
    json::Object dictionaryRepresentation() const;
};

// One element of a web page as the extension reported it. Steps share handles by reference.
class BrowserElementHandle : public ElementHandle {
public:
    struct Fields {
        std::string nodeName;
        std::string textContent;
        std::optional<std::string> userVisibleTextContent;
        std::optional<std::string> placeholder;
        std::optional<std::string> type;
        std::optional<std::string> href;
        std::optional<std::string> value;
        std::optional<std::string> name;
        std::optional<std::string> ariaLabel;
        std::optional<IdentifyingNodeType> identifyingNodeType;
        BrowserElementNeighborStructurePtr parentStructure;
        BrowserElementNeighborStructurePtr grandparentStructure;
        std::optional<Uuid> nodeAdditionTriggeringActionID;
        double pageAreaPortion = 0;
        std::optional<std::string> uniqueRole;
        std::vector<std::string> uniqueClasses;
    };

    // A password field's value is dropped here, so no handle ever holds one.
    explicit BrowserElementHandle(Fields fields);
    static BrowserElementHandlePtr make(Fields fields) { return std::make_shared<BrowserElementHandle>(std::move(fields)); }

    const std::string& nodeName() const { return f_.nodeName; }
    const std::string& textContent() const { return f_.textContent; }
    const std::optional<std::string>& userVisibleTextContent() const { return f_.userVisibleTextContent; }
    const std::optional<std::string>& placeholder() const { return f_.placeholder; }
    const std::optional<std::string>& type() const { return f_.type; }
    const std::optional<std::string>& href() const { return f_.href; }
    const std::optional<std::string>& value() const { return f_.value; }
    const std::optional<std::string>& name() const { return f_.name; }
    const std::optional<std::string>& ariaLabel() const { return f_.ariaLabel; }
    const std::optional<IdentifyingNodeType>& identifyingNodeType() const { return f_.identifyingNodeType; }
    void setIdentifyingNodeType(std::optional<IdentifyingNodeType> type) { f_.identifyingNodeType = std::move(type); }
    const BrowserElementNeighborStructurePtr& parentStructure() const { return f_.parentStructure; }
    const BrowserElementNeighborStructurePtr& grandparentStructure() const { return f_.grandparentStructure; }
    const std::optional<Uuid>& nodeAdditionTriggeringActionID() const { return f_.nodeAdditionTriggeringActionID; }
    double pageAreaPortion() const { return f_.pageAreaPortion; }
    const std::optional<std::string>& uniqueRole() const { return f_.uniqueRole; }
    const std::vector<std::string>& uniqueClasses() const { return f_.uniqueClasses; }
    const Fields& fields() const { return f_; }

    // Same values; the payload handle and the structures are shared with this one.
    BrowserElementHandlePtr copy() const;

    // The stored form, which keeps only the first 250 characters of the text.
    json::Object toJson() const;
    static json::Result<BrowserElementHandlePtr> fromJson(const json::Value& v);
    // What requests to the extension carry: sixteen keys, texts whole, "" for what is absent.
    json::Object dictionaryRepresentation() const;

    // The phrase that names the element in titles, menus and alerts.
    std::string elementDescription(bool quoted, bool firstLineOnly) const;
    static std::optional<std::string> elementNoun(std::string_view tagName);
    std::string inputNoun() const;
    // "Mute/Unmute all" for an element whose label begins with a toggle word.
    std::optional<std::string> toggleableWordDescription() const;

private:
    Fields f_;
};

} // namespace quillory
