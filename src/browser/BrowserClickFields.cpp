#include "browser/BrowserClickFields.h"

namespace quillory {
namespace {

// In the order the click reads them, which is also the order the extensions write them.
constexpr std::array<std::string_view, BrowserClickFields::slotCount> clickKeys = {
    "eventID",
    "browserName",
    "nodeName",
    "textContent",
    "userVisibleTextContent",
    "ariaLabel",
    "classList",
    "identifyingNodeTypeString",
    "identifyingNodeHandle",
    "parentStructure",
    "grandparentStructure",
    "nodeAdditionTriggeringEventID",
    "pageAreaPortion",
    "uniqueRole",
    "uniqueClasses",
    "browserTabInfo",
    "siblingValues",
    "listAncestorNodeName",
    "listAncestorIdentifyingNodeTypeString",
    "listAncestorIdentifyingNodeHandle",
    "listAncestorParentStructure",
    "listAncestorGrandparentStructure",
    "listAncestorNodeAdditionTriggeringEventID",
    "listAncestorIndexPathToElement",
    "neighboringElements",
    "buttonNumber",
    "clickNumberState",
    "pageRelativeLocation",
    "windowRelativeLocation",
    "windowSize",
    "screenRelativeLocation",
    "offsetLocation",
    "activeModifiers",
    "placeholder",
    "type",
    "value",
    "name",
    "href",
};

// The slot of `key`, trying the one after the last found first.
std::size_t findSlot(std::string_view key, std::size_t& next) {
    for (std::size_t tried = 0; tried < clickKeys.size(); ++tried) {
        const std::size_t i = (next + tried) % clickKeys.size();
        if (clickKeys[i] == key) {
            next = i + 1;
            return i;
        }
    }
    return BrowserClickFields::noSlot;
}

} // namespace

std::size_t BrowserClickFields::slotOf(std::string_view key) { return findSlot(key, nextMet_); }

void BrowserClickFields::setText(std::size_t slot, std::string text) {
    Slot& s = slots_[slot];
    s.kind = Slot::Kind::text;
    s.text = std::move(text);
    s.value.reset();
}

void BrowserClickFields::setValue(std::size_t slot, json::Value value) {
    Slot& s = slots_[slot];
    s.kind = Slot::Kind::value;
    s.text.clear();
    s.value.reset();
    s.value.emplace(std::move(value));
}

BrowserClickFields::Slot& BrowserClickFields::slotFor(std::string_view key) {
    const std::size_t slot = findSlot(key, nextRead_);
    return slot == noSlot ? none_ : slots_[slot];
}

const std::string* BrowserClickFields::text(std::string_view key) {
    const Slot& s = slotFor(key);
    return s.kind == Slot::Kind::text ? &s.text : nullptr;
}

std::string* BrowserClickFields::takeText(std::string_view key) {
    Slot& s = slotFor(key);
    return s.kind == Slot::Kind::text ? &s.text : nullptr;
}

const json::Value* BrowserClickFields::valueOf(std::string_view key) {
    Slot& s = slotFor(key);
    switch (s.kind) {
    case Slot::Kind::missing: return nullptr;
    case Slot::Kind::value: return &*s.value;
    case Slot::Kind::text: textValue_ = json::Value(boost::json::string_view(s.text.data(), s.text.size())); return &textValue_;
    }
    return nullptr;
}

} // namespace quillory
