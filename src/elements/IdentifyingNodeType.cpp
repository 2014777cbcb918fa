#include "elements/IdentifyingNodeType.h"

#include <utility>

namespace quillory {

bool IdentifyingNodeType::needsHandle(std::string_view typeString) {
    return typeString == "inputIdentifiedByLabel" || typeString == "labelIdentifiedByRadioInput";
}

std::optional<IdentifyingNodeType> IdentifyingNodeType::make(std::string_view typeString,
                                                             BrowserElementHandlePtr handle) {
    if (typeString == "inputIdentifiedByLabel") {
        if (!handle) return std::nullopt;
        return IdentifyingNodeType{InputIdentifiedByLabel{std::move(handle)}};
    }
    if (typeString == "labelIdentifiedByRadioInput") {
        if (!handle) return std::nullopt;
        return IdentifyingNodeType{LabelIdentifiedByRadioInput{std::move(handle)}};
    }
    if (typeString == "parentStructure") return IdentifyingNodeType{ParentStructure{}};
    if (typeString == "grandparentStructure") return IdentifyingNodeType{GrandparentStructure{}};
    if (typeString == "nodeAdditionObservation") return IdentifyingNodeType{NodeAdditionObservation{}};
    return std::nullopt;
}

std::string_view IdentifyingNodeType::typeString() const {
    static constexpr std::string_view names[] = {"inputIdentifiedByLabel", "labelIdentifiedByRadioInput",
                                                 "parentStructure", "grandparentStructure",
                                                 "nodeAdditionObservation"};
    return names[kind.index()];
}

BrowserElementHandlePtr IdentifyingNodeType::payloadHandle() const {
    if (auto* l = std::get_if<InputIdentifiedByLabel>(&kind)) return l->label;
    if (auto* r = std::get_if<LabelIdentifiedByRadioInput>(&kind)) return r->radioInput;
    return nullptr;
}

} // namespace quillory
