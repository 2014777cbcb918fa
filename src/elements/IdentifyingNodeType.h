#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <variant>

namespace quillory {

class BrowserElementHandle;
using BrowserElementHandlePtr = std::shared_ptr<BrowserElementHandle>;

// How the extension finds an element whose own attributes are not enough. The case name is its type string.
struct IdentifyingNodeType {
    struct InputIdentifiedByLabel {
        BrowserElementHandlePtr label;
    };
    struct LabelIdentifiedByRadioInput {
        BrowserElementHandlePtr radioInput;
    };
    struct ParentStructure {};
    struct GrandparentStructure {};
    struct NodeAdditionObservation {};

    std::variant<InputIdentifiedByLabel, LabelIdentifiedByRadioInput, ParentStructure, GrandparentStructure,
                 NodeAdditionObservation>
        kind;

    // None for an unknown type string, and for a payload case without a handle.
    static std::optional<IdentifyingNodeType> make(std::string_view typeString, BrowserElementHandlePtr handle);
    // True for the two type strings whose case carries a handle.
    static bool needsHandle(std::string_view typeString);

    std::string_view typeString() const;
    // The label or radio input handle of the two payload cases.
    BrowserElementHandlePtr payloadHandle() const;
};

} // namespace quillory
